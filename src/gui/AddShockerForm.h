#pragma once

#include "shockers/Shockers.h"

#include <QDialog>

#include <string>

class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class TOpenShockTokenRequest;

// Asks for the model and the name of a new shocker. The caller reads the answer only when the dialog was
// accepted; the credentials are entered afterwards in the configure dialog. For OpenShock it also asks for
// the server and the API token, which the browser can bring.
class TAddShockerForm : public QDialog {
    Q_OBJECT

public:
    explicit TAddShockerForm(QWidget* Owner);

    // The name as typed, without surrounding blanks and control characters.
    std::string GetShockerName() const;
    TDeviceModel GetDeviceModel() const;
    // An OpenShock shocker's server address and API token as typed or brought, without surrounding blanks.
    std::string GetServer() const;
    std::string GetToken() const;

private:
    void FormCreate();
    void NameEditChange();
    void DeviceModelComboBoxChange();
    void GetTokenButtonClick();

    QComboBox* DeviceModelComboBox;
    QLineEdit* NameEdit;
    QGroupBox* ServerGroupBox;
    QLineEdit* ServerEdit;
    QGroupBox* TokenGroupBox;
    QLineEdit* TokenEdit;
    QPushButton* GetTokenButton;
    TOpenShockTokenRequest* TokenRequest;
    QPushButton* OKButton;
    QPushButton* CancelButton;
};
