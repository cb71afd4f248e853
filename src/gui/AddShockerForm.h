#pragma once

#include "shockers/Shockers.h"

#include <QDialog>

#include <string>

class QComboBox;
class QLineEdit;
class QPushButton;

// Asks for the model and the name of a new shocker. The caller reads the answer only when the dialog was
// accepted; the credentials are entered afterwards in the configure dialog.
class TAddShockerForm : public QDialog {
    Q_OBJECT

public:
    explicit TAddShockerForm(QWidget* Owner);

    // The name as typed, without surrounding blanks and control characters.
    std::string GetShockerName() const;
    TDeviceModel GetDeviceModel() const;

private:
    void FormCreate();
    void NameEditChange();

    QComboBox* DeviceModelComboBox;
    QLineEdit* NameEdit;
    QPushButton* OKButton;
    QPushButton* CancelButton;
};
