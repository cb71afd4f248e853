#include "gui/RulesForm.h"

#include "gui/MessageBoxes.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString ToQString(std::string_view Text) {
    return QString::fromUtf8(Text.data(), static_cast<qsizetype>(Text.size()));
}

QPushButton* MakeButton(const QString& Caption, const QString& ObjectName, QWidget* Parent) {
    auto* Button = new QPushButton(Caption, Parent);
    Button->setObjectName(ObjectName);
    return Button;
}

} // namespace

TRulesForm::TRulesForm(TWatchRuleList Rules, std::vector<TRuleShocker> Shockers, QWidget* Owner)
    : QDialog(Owner), Rules(std::move(Rules)), Shockers(std::move(Shockers)) {
    setObjectName("RulesForm");
    setWindowTitle("Rules");

    SettingsProblemLabel = new QLabel(this);
    SettingsProblemLabel->setObjectName("SettingsProblemLabel");
    SettingsProblemLabel->setWordWrap(true);
    SettingsProblemLabel->setTextFormat(Qt::PlainText);
    SettingsProblemLabel->hide();

    RuleListBox = new QListWidget(this);
    RuleListBox->setObjectName("RuleListBox");
    RuleListBox->setSelectionMode(QAbstractItemView::SingleSelection);
    RuleListBox->setMinimumSize(460, 220);

    AddButton = MakeButton("Add...", "AddButton", this);
    EditButton = MakeButton("Edit...", "EditButton", this);
    RemoveButton = MakeButton("Remove", "RemoveButton", this);
    UpButton = MakeButton("Up", "UpButton", this);
    DownButton = MakeButton("Down", "DownButton", this);
    TestButton = MakeButton("Test", "TestButton", this);
    auto* SideButtons = new QVBoxLayout;
    for (QPushButton* Button : {AddButton, EditButton, RemoveButton, UpButton, DownButton, TestButton})
        SideButtons->addWidget(Button);
    SideButtons->addStretch(1);

    OKButton = MakeButton("OK", "OKButton", this);
    OKButton->setDefault(true);
    CancelButton = MakeButton("Cancel", "CancelButton", this);
    auto* Buttons = new QHBoxLayout;
    Buttons->addStretch(1);
    Buttons->addWidget(OKButton);
    Buttons->addWidget(CancelButton);

    auto* ListRow = new QHBoxLayout;
    ListRow->addWidget(RuleListBox, 1);
    ListRow->addLayout(SideButtons);
    auto* Layout = new QVBoxLayout(this);
    Layout->setContentsMargins(8, 8, 8, 8);
    Layout->addWidget(SettingsProblemLabel);
    Layout->addLayout(ListRow, 1);
    Layout->addLayout(Buttons);

    connect(AddButton, &QPushButton::clicked, this, &TRulesForm::AddButtonClick);
    connect(EditButton, &QPushButton::clicked, this, &TRulesForm::EditButtonClick);
    connect(RemoveButton, &QPushButton::clicked, this, &TRulesForm::RemoveButtonClick);
    connect(UpButton, &QPushButton::clicked, this, &TRulesForm::UpButtonClick);
    connect(DownButton, &QPushButton::clicked, this, &TRulesForm::DownButtonClick);
    connect(TestButton, &QPushButton::clicked, this, &TRulesForm::TestButtonClick);
    connect(OKButton, &QPushButton::clicked, this, &TRulesForm::OKButtonClick);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(RuleListBox, &QListWidget::itemSelectionChanged, this, &TRulesForm::UpdateButtons);
    connect(RuleListBox, &QListWidget::itemChanged, this, &TRulesForm::RuleListBoxItemChange);
    connect(RuleListBox, &QListWidget::itemDoubleClicked, this, &TRulesForm::EditButtonClick);

    FillList(0);
}

void TRulesForm::FillList(int SelectRow) {
    Filling = true;
    RuleListBox->clear();
    for (int Row = 0; Row < Rules.Count(); ++Row) {
        const TStoredWatchRule& Rule = Rules[Row];
        QString Text = ToQString(Rule.Name);
        if (!Rule.Schedule.empty())
            Text += "  (" + ToQString(Rule.Schedule) + ")";
        auto* Item = new QListWidgetItem(Text, RuleListBox);
        // The check box switches a rule on and off; the main window's rule is on while the window watches.
        if (TWatchRuleList::IsMainRow(Row))
            Item->setFlags(Item->flags() & ~Qt::ItemIsUserCheckable);
        else
            Item->setCheckState(Rule.Enabled ? Qt::Checked : Qt::Unchecked);
    }
    Filling = false;
    RuleListBox->setCurrentRow(SelectRow, QItemSelectionModel::ClearAndSelect);
    UpdateButtons();
}

int TRulesForm::SelectedRow() const {
    const QList<QListWidgetItem*> Selected = RuleListBox->selectedItems();
    return Selected.isEmpty() ? -1 : RuleListBox->row(Selected.first());
}

void TRulesForm::UpdateButtons() {
    const int Row = SelectedRow();
    EditButton->setEnabled(Row >= 0);
    TestButton->setEnabled(Row >= 0);
    RemoveButton->setEnabled(Rules.CanRemove(Row));
    UpButton->setEnabled(Rules.CanMoveUp(Row));
    DownButton->setEnabled(Rules.CanMoveDown(Row));
}

void TRulesForm::ShowSettingsProblems(const std::vector<std::string>& Problems) {
    std::string Text;
    for (const std::string& Problem : Problems)
        Text += " " + Problem;
    SettingsProblemLabel->setText(
        ToQString("Some values of the rules in the settings file cannot be used, so "
                  "the rules show their defaults; OK leaves a value you do not change "
                  "as the file has it." +
                  Text));
    SettingsProblemLabel->setVisible(!Problems.empty());
}

bool TRulesForm::EditRule(TStoredWatchRule& Rule, bool MainWindowRule) {
    TRuleEditForm Editor(Rule, Shockers, MainWindowRule, this);
    if (Editor.exec() != QDialog::Accepted)
        return false;
    Rule = Editor.GetRule();
    return true;
}

void TRulesForm::AddButtonClick() {
    TStoredWatchRule Rule;
    // A single shocker is the one a new rule most likely means.
    if (Shockers.size() == 1)
        Rule.ShockerIds = {Shockers.front().Id};
    if (EditRule(Rule, false))
        FillList(Rules.Add(std::move(Rule)));
}

void TRulesForm::EditButtonClick() {
    const int Row = SelectedRow();
    if (Row < 0)
        return;
    TStoredWatchRule Rule = Rules[Row];
    if (!EditRule(Rule, TWatchRuleList::IsMainRow(Row)))
        return;
    Rules.Replace(Row, Rule);
    FillList(Row);
}

void TRulesForm::RemoveButtonClick() {
    const int Row = SelectedRow();
    if (!Rules.CanRemove(Row) || !Confirm(this, "Remove \"" + ToQString(Rules[Row].Name) + "\"?"))
        return;
    Rules.Remove(Row);
    FillList(std::min(Row, Rules.Count() - 1));
}

void TRulesForm::UpButtonClick() {
    FillList(Rules.MoveUp(SelectedRow()));
}

void TRulesForm::DownButtonClick() {
    FillList(Rules.MoveDown(SelectedRow()));
}

void TRulesForm::TestButtonClick() {
    const int Row = SelectedRow();
    if (Row >= 0 && TestHandler)
        TestHandler(Rules[Row]);
}

void TRulesForm::RuleListBoxItemChange(QListWidgetItem* Item) {
    if (!Filling)
        Rules.SetEnabled(RuleListBox->row(Item), Item->checkState() == Qt::Checked);
}

void TRulesForm::OKButtonClick() {
    const int Row = Rules.FirstUnusableRow(Shockers);
    if (Row < 0) {
        accept();
        return;
    }
    RuleListBox->setCurrentRow(Row, QItemSelectionModel::ClearAndSelect);
    ShowError(this, ToQString(Rules.WhyUnusable(Row, Shockers)));
}
