#include "gui/ConfigureShockersForm.h"

#include "gui/AddShockerForm.h"
#include "gui/Application.h"
#include "gui/ConnectionCheckRun.h"
#include "gui/MessageBoxes.h"
#include "gui/OpenShockTokenRequest.h"
#include "gui/ShockerSettingRows.h"
#include "gui/ValueListEditor.h"
#include "shockers/ShockerConnectionCheck.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <utility>

namespace {

QString ToQString(std::string_view Text) {
    return QString::fromUtf8(Text.data(), static_cast<qsizetype>(Text.size()));
}

QPushButton* MakeButton(const QString& Caption, const QString& ObjectName, QWidget* Parent) {
    auto* Button = new QPushButton(Caption, Parent);
    Button->setObjectName(ObjectName);
    Button->setFixedHeight(25);
    return Button;
}

// The row below the settings where "Check connection" says what it found, in up to three lines.
constexpr int CheckConnectionRowHeight = 44;

} // namespace

TConfigureShockersForm::TConfigureShockersForm(QWidget* Owner, TServiceEndpoints Endpoints)
    : QDialog(Owner), Endpoints(std::move(Endpoints)) {
    setObjectName("ConfigureShockersForm");
    setWindowTitle("Configure shockers");

    auto* ShockerListPanel = new QWidget(this);
    ShockerListPanel->setObjectName("ShockerListPanel");
    ShockerListPanel->setFixedWidth(200);
    ShockerListBox = new QListWidget(ShockerListPanel);
    ShockerListBox->setObjectName("ShockerListBox");
    ShockerListBox->setSelectionMode(QAbstractItemView::SingleSelection);
    ShockerListBox->setFixedHeight(232);
    AddButton = MakeButton("Add", "AddButton", ShockerListPanel);
    RemoveButton = MakeButton("Remove", "RemoveButton", ShockerListPanel);
    auto* ListLayout = new QVBoxLayout(ShockerListPanel);
    ListLayout->setContentsMargins(0, 8, 0, 0);
    ListLayout->setSpacing(0);
    ListLayout->addWidget(ShockerListBox);
    ListLayout->addSpacing(8);
    ListLayout->addWidget(AddButton);
    ListLayout->addSpacing(6);
    ListLayout->addWidget(RemoveButton);
    ListLayout->addStretch();

    NoShockerSelectedPanel = new QLabel("Create or select a shocker", this);
    NoShockerSelectedPanel->setObjectName("NoShockerSelectedPanel");
    NoShockerSelectedPanel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    NoShockerSelectedPanel->setAlignment(Qt::AlignCenter);

    SettingsPanel = new QWidget(this);
    SettingsPanel->setObjectName("SettingsPanel");
    DeviceModelLabel = new QLabel(SettingsPanel);
    DeviceModelLabel->setObjectName("DeviceModelLabel");
    GetTokenButton = MakeButton("Get a token in the browser...", "GetTokenButton", SettingsPanel);
    // Beside the type, no higher than the room the rows leave above them.
    GetTokenButton->setFixedHeight(22);
    TokenRequest = new TOpenShockTokenRequest(this);
    TokenRequest->setObjectName("TokenRequest");
    SettingsValueListEditor = new TValueListEditor(SettingsPanel);
    SettingsValueListEditor->setObjectName("SettingsValueListEditor");
    SettingsValueListEditor->setFixedHeight(268);
    auto* SettingsLayout = new QVBoxLayout(SettingsPanel);
    SettingsLayout->setContentsMargins(0, 0, 0, 0);
    SettingsLayout->setSpacing(8);
    // The token button sits beside the type, where the panel has room to spare.
    auto* TypeLayout = new QHBoxLayout;
    TypeLayout->setContentsMargins(0, 0, 0, 0);
    TypeLayout->addWidget(DeviceModelLabel, 1);
    TypeLayout->addWidget(GetTokenButton);
    SettingsLayout->addLayout(TypeLayout);
    SettingsLayout->addWidget(SettingsValueListEditor);
    // Below the settings the check reads, the sentence beside the button.
    CheckConnectionButton = MakeButton("Check connection", "CheckConnectionButton", SettingsPanel);
    CheckConnectionLabel = new QLabel(SettingsPanel);
    CheckConnectionLabel->setObjectName("CheckConnectionLabel");
    CheckConnectionLabel->setWordWrap(true);
    CheckConnectionLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    CheckConnectionLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* CheckLayout = new QHBoxLayout;
    CheckLayout->setContentsMargins(0, 0, 0, 0);
    CheckLayout->setSpacing(8);
    CheckLayout->addWidget(CheckConnectionButton, 0, Qt::AlignTop);
    CheckLayout->addWidget(CheckConnectionLabel, 1);
    auto* CheckRow = new QWidget(SettingsPanel);
    CheckRow->setFixedHeight(CheckConnectionRowHeight);
    CheckRow->setLayout(CheckLayout);
    SettingsLayout->addWidget(CheckRow);
    SettingsLayout->addStretch();

    // The placeholder and the settings take turns in the same place.
    auto* RightLayout = new QGridLayout;
    RightLayout->setContentsMargins(0, 8, 0, 0);
    RightLayout->addWidget(NoShockerSelectedPanel, 0, 0);
    RightLayout->addWidget(SettingsPanel, 0, 0);

    auto* Layout = new QHBoxLayout(this);
    Layout->setContentsMargins(8, 0, 8, 8);
    Layout->setSpacing(8);
    Layout->addWidget(ShockerListPanel);
    Layout->addLayout(RightLayout, 1);

    connect(AddButton, &QPushButton::clicked, this, &TConfigureShockersForm::AddButtonClick);
    connect(RemoveButton, &QPushButton::clicked, this, &TConfigureShockersForm::RemoveButtonClick);
    connect(ShockerListBox, &QListWidget::itemSelectionChanged, this,
            &TConfigureShockersForm::ShockerListBoxSelectionChange);
    connect(SettingsValueListEditor, &TValueListEditor::Changed, this,
            &TConfigureShockersForm::SettingChange);
    connect(SettingsValueListEditor, &TValueListEditor::EditorChosen, this,
            &TConfigureShockersForm::SettingsValueListEditorSelectEditor);
    connect(GetTokenButton, &QPushButton::clicked, this, &TConfigureShockersForm::GetTokenButtonClick);
    connect(TokenRequest, &TOpenShockTokenRequest::TokenReceived, this,
            &TConfigureShockersForm::TokenRequestTokenReceived);
    connect(CheckConnectionButton, &QPushButton::clicked, this,
            &TConfigureShockersForm::CheckConnectionButtonClick);

    // The settings' own height, and the row of "Check connection" below them.
    setFixedSize(634, 314 + 8 + CheckConnectionRowHeight);
    UpdateSettingsPanel();
}

// The check's thread is joined before the rest goes: its result must not reach a dialog half destroyed.
TConfigureShockersForm::~TConfigureShockersForm() {
    ConnectionCheck.reset();
}

void TConfigureShockersForm::LoadShockers() {
    Shockers.LoadFromFile();
    {
        // The list box shows the first shocker once, through the selection below.
        const QSignalBlocker Blocker(ShockerListBox);
        ShockerListBox->clear();
        for (const auto& Shocker : Shockers)
            ShockerListBox->addItem(QString::fromStdString(Shocker->Name));
    }
    if (Shockers.Count() > 0)
        SelectIndex(0);
    UpdateSettingsPanel();
}

int TConfigureShockersForm::SelectedIndex() const {
    const QList<QListWidgetItem*> Selected = ShockerListBox->selectedItems();
    return Selected.isEmpty() ? -1 : ShockerListBox->row(Selected.first());
}

void TConfigureShockersForm::SelectIndex(int Index) {
    if (Index < 0) {
        ShockerListBox->clearSelection();
        ShockerListBox->setCurrentRow(-1);
    } else {
        ShockerListBox->setCurrentRow(Index, QItemSelectionModel::ClearAndSelect);
    }
}

void TConfigureShockersForm::ShockerListBoxSelectionChange() {
    UpdateSettingsPanel();
}

void TConfigureShockersForm::UpdateSettingsPanel() {
    StopConnectionCheck();
    const int Index = SelectedIndex();
    RemoveButton->setEnabled(Index >= 0);
    SettingsPanel->setVisible(Index >= 0);
    NoShockerSelectedPanel->setVisible(Index < 0);
    if (Index < 0)
        return;

    const TShocker& Shocker = Shockers[Index];
    DeviceModelLabel->setText("Type: " + ToQString(DeviceModelNames[Shocker.DeviceModel()]));
    GetTokenButton->setVisible(Shocker.DeviceModel() == dmOpenShock);

    // The refill clears the rows first; neither that nor an editor opening on the way may reach a shocker.
    const bool AlwaysShowEditor = SettingsValueListEditor->AlwaysShowEditor();
    SettingsValueListEditor->SetAlwaysShowEditor(false);
    Updating = true;
    struct TRestore {
        TConfigureShockersForm* Form;
        bool AlwaysShowEditor;
        ~TRestore() {
            Form->Updating = false;
            Form->SettingsValueListEditor->SetAlwaysShowEditor(AlwaysShowEditor);
        }
    } Restore{this, AlwaysShowEditor};
    TSettingRows Rows;
    FillSettingRows(Shocker, Rows);
    SettingsValueListEditor->SetRows(Rows);
}

void TConfigureShockersForm::SettingChange() {
    const int Index = SelectedIndex();
    if (Updating || Index < 0)
        return;
    TShocker& Shocker = Shockers[Index];
    ReadSettingRows(SettingsValueListEditor->Rows(), Shocker);
    StopConnectionCheck();
    const QString Name = QString::fromStdString(Shocker.Name);
    if (ShockerListBox->item(Index)->text() != Name)
        ShockerListBox->item(Index)->setText(Name);
}

void TConfigureShockersForm::SettingsValueListEditorSelectEditor(int Row, QWidget* Editor) {
    if (auto* Edit = qobject_cast<QLineEdit*>(Editor))
        TValueListEditor::SetDigitsOnly(
            Edit, IsDigitsOnlySettingLabel(SettingsValueListEditor->LabelOfRow(Row).toStdString()));
}

void TConfigureShockersForm::GetTokenButtonClick() {
    const int Index = SelectedIndex();
    const auto* Shocker = Index < 0 ? nullptr : dynamic_cast<const TOpenShockShocker*>(&Shockers[Index]);
    if (!Shocker)
        return;
    TokenShockerId = Shocker->Id;
    TokenRequest->Start(Shocker->Server);
}

void TConfigureShockersForm::TokenRequestTokenReceived(const QString& Token) {
    const int Index = Shockers.IndexOfId(TokenShockerId);
    if (Index < 0)
        return; // removed while the browser was at it
    if (Index != SelectedIndex()) {
        if (auto* Shocker = dynamic_cast<TOpenShockShocker*>(&Shockers[Index]))
            Shocker->Token = Token.toStdString();
        return;
    }
    // Through the row, so that an editor open on it shows the token too.
    const int Row = SettingsValueListEditor->RowOfLabel(ToQString(OpenShockTokenSettingLabel));
    if (Row >= 0)
        SettingsValueListEditor->item(Row, 1)->setText(Token);
}

void TConfigureShockersForm::CheckConnectionButtonClick() {
    const int Index = SelectedIndex();
    if (Index < 0)
        return;
    StopConnectionCheck();
    CheckConnectionButton->setEnabled(false);
    CheckConnectionLabel->setText("Checking the connection...");
    ConnectionCheck = std::make_unique<TConnectionCheckRun>(
        MakeConnectionCheck(Shockers[Index], Endpoints),
        [this](const TConnectionCheckResult& Result) { ConnectionCheckDone(Result); });
}

void TConfigureShockersForm::ConnectionCheckDone(const TConnectionCheckResult& Result) {
    CheckConnectionButton->setEnabled(true);
    CheckConnectionLabel->setText(QString::fromStdString(Result.Sentence));
}

void TConfigureShockersForm::StopConnectionCheck() {
    ConnectionCheck.reset();
    CheckConnectionButton->setEnabled(true);
    CheckConnectionLabel->clear();
}

void TConfigureShockersForm::AddButtonClick() {
    std::unique_ptr<TShocker> Shocker;
    {
        TAddShockerForm AddShockerForm(this);
        if (AddShockerForm.exec() != QDialog::Accepted)
            return;
        Shocker = CreateShocker(AddShockerForm.GetDeviceModel(), AddShockerForm.GetShockerName());
        if (auto* OpenShock = dynamic_cast<TOpenShockShocker*>(Shocker.get())) {
            OpenShock->Server = AddShockerForm.GetServer();
            OpenShock->Token = AddShockerForm.GetToken();
        }
    }
    const QString Name = QString::fromStdString(Shocker->Name);
    Shockers.Add(std::move(Shocker));
    ShockerListBox->addItem(Name);
    SelectIndex(ShockerListBox->count() - 1);
}

void TConfigureShockersForm::RemoveButtonClick() {
    const int Index = SelectedIndex();
    if (Index < 0)
        return;
    if (!Confirm(this, "Remove \"" + QString::fromStdString(Shockers[Index].Name) + "\"?"))
        return;
    {
        // List box and working list must not be looked at while they disagree.
        const QSignalBlocker Blocker(ShockerListBox);
        delete ShockerListBox->takeItem(Index);
        Shockers.Delete(Index);
        SelectIndex(std::min(Shockers.Count() - 1, Index));
    }
    UpdateSettingsPanel();
}

void TConfigureShockersForm::reject() {
    if (!FormClose())
        return;
    StopConnectionCheck();
    accept();
}

bool TConfigureShockersForm::FormClose() {
    for (int Index = 0; Index < Shockers.Count(); ++Index) {
        std::string Label;
        std::string Message;
        if (!FindInvalidSetting(Shockers[Index], Label, Message))
            continue;
        SelectIndex(Index);
        const int Row = SettingsValueListEditor->RowOfLabel(QString::fromStdString(Label));
        if (Row >= 0)
            SettingsValueListEditor->setCurrentCell(Row, 1);
        SettingsValueListEditor->setFocus();
        ShowError(this, QString::fromStdString(Message));
        return false;
    }
    try {
        Shockers.SaveToFile();
    } catch (const std::exception& Error) {
        // Caught here rather than left to the event loop: the close must be refused, not just abandoned.
        TNudgekitApplication::ShowException(Error.what());
        return false;
    }
    return true;
}
