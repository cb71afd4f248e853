#include "gui/AddShockerForm.h"

#include "common/Blanks.h"
#include "gui/OpenShockTokenRequest.h"
#include "gui/ShockerSettingRows.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QPushButton* MakeButton(const QString& Caption, const QString& ObjectName, QWidget* Parent) {
    auto* Button = new QPushButton(Caption, Parent);
    Button->setObjectName(ObjectName);
    Button->setFixedHeight(25);
    return Button;
}

} // namespace

TAddShockerForm::TAddShockerForm(QWidget* Owner) : QDialog(Owner) {
    setObjectName("AddShockerForm");
    setWindowTitle("Add shocker");

    auto* DeviceModelGroupBox = new QGroupBox(" Type ", this);
    DeviceModelGroupBox->setObjectName("DeviceModelGroupBox");
    DeviceModelComboBox = new QComboBox(DeviceModelGroupBox);
    DeviceModelComboBox->setObjectName("DeviceModelComboBox");
    DeviceModelComboBox->setEditable(false);
    auto* DeviceModelLayout = new QVBoxLayout(DeviceModelGroupBox);
    DeviceModelLayout->setContentsMargins(8, 6, 8, 8);
    DeviceModelLayout->addWidget(DeviceModelComboBox);

    auto* NameGroupBox = new QGroupBox(" Name ", this);
    NameGroupBox->setObjectName("NameGroupBox");
    NameEdit = new QLineEdit(NameGroupBox);
    NameEdit->setObjectName("NameEdit");
    auto* NameLayout = new QVBoxLayout(NameGroupBox);
    NameLayout->setContentsMargins(8, 6, 8, 8);
    NameLayout->addWidget(NameEdit);

    // Only for OpenShock.
    ServerGroupBox = new QGroupBox(" Server ", this);
    ServerGroupBox->setObjectName("ServerGroupBox");
    ServerEdit = new QLineEdit(ServerGroupBox);
    ServerEdit->setObjectName("ServerEdit");
    ServerEdit->setPlaceholderText("https://api.openshock.app");
    auto* ServerLayout = new QVBoxLayout(ServerGroupBox);
    ServerLayout->setContentsMargins(8, 6, 8, 8);
    ServerLayout->addWidget(ServerEdit);

    TokenGroupBox = new QGroupBox(" API token ", this);
    TokenGroupBox->setObjectName("TokenGroupBox");
    TokenEdit = new QLineEdit(TokenGroupBox);
    TokenEdit->setObjectName("TokenEdit");
    GetTokenButton = MakeButton("Get a token in the browser...", "GetTokenButton", TokenGroupBox);
    auto* TokenLayout = new QVBoxLayout(TokenGroupBox);
    TokenLayout->setContentsMargins(8, 6, 8, 8);
    TokenLayout->setSpacing(6);
    TokenLayout->addWidget(TokenEdit);
    TokenLayout->addWidget(GetTokenButton);
    TokenRequest = new TOpenShockTokenRequest(this);
    TokenRequest->setObjectName("TokenRequest");

    OKButton = MakeButton("OK", "OKButton", this);
    QFont BoldFont = OKButton->font();
    BoldFont.setBold(true);
    OKButton->setFont(BoldFont);
    OKButton->setDefault(true);
    OKButton->setEnabled(false);
    CancelButton = MakeButton("Cancel", "CancelButton", this);

    auto* Layout = new QVBoxLayout(this);
    Layout->setContentsMargins(8, 0, 8, 8);
    Layout->setSpacing(0);
    Layout->addWidget(DeviceModelGroupBox);
    Layout->addWidget(NameGroupBox);
    Layout->addWidget(ServerGroupBox);
    Layout->addWidget(TokenGroupBox);
    Layout->addSpacing(8);
    Layout->addWidget(OKButton);
    Layout->addSpacing(8);
    Layout->addWidget(CancelButton);

    connect(NameEdit, &QLineEdit::textChanged, this, &TAddShockerForm::NameEditChange);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(GetTokenButton, &QPushButton::clicked, this, &TAddShockerForm::GetTokenButtonClick);
    connect(TokenRequest, &TOpenShockTokenRequest::TokenReceived, TokenEdit, &QLineEdit::setText);

    FormCreate();
    connect(DeviceModelComboBox, &QComboBox::currentIndexChanged, this,
            &TAddShockerForm::DeviceModelComboBoxChange);

    setFixedWidth(250);
    DeviceModelComboBoxChange();
}

void TAddShockerForm::FormCreate() {
    for (std::string_view Name : DeviceModelNames)
        DeviceModelComboBox->addItem(QString::fromUtf8(Name.data(), static_cast<qsizetype>(Name.size())));
    DeviceModelComboBox->setCurrentIndex(dmPavlok);
}

void TAddShockerForm::DeviceModelComboBoxChange() {
    const bool OpenShock = GetDeviceModel() == dmOpenShock;
    ServerGroupBox->setVisible(OpenShock);
    TokenGroupBox->setVisible(OpenShock);
    layout()->activate();
    setFixedHeight(sizeHint().height());
}

void TAddShockerForm::GetTokenButtonClick() {
    TokenRequest->Start(GetServer());
}

void TAddShockerForm::NameEditChange() {
    OKButton->setEnabled(!GetShockerName().empty());
}

std::string TAddShockerForm::GetShockerName() const {
    return std::string(TrimBlanks(NameEdit->text().toStdString()));
}

TDeviceModel TAddShockerForm::GetDeviceModel() const {
    return static_cast<TDeviceModel>(DeviceModelComboBox->currentIndex());
}

std::string TAddShockerForm::GetServer() const {
    return std::string(TrimBlanks(ServerEdit->text().toStdString()));
}

std::string TAddShockerForm::GetToken() const {
    return std::string(TrimBlanks(TokenEdit->text().toStdString()));
}
