#pragma once

#include <QDialog>

// Help > About Nudgekit: the version, the licence, the libraries the program is built with and their
// licences, and Qt's own About box.
class TAboutForm : public QDialog {
    Q_OBJECT
public:
    explicit TAboutForm(QWidget* Parent = nullptr);
};
