#include "gui/MessageBoxes.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>

#include <cassert>

namespace {

TMessageBoxScript* ActiveScript = nullptr;

bool Show(QWidget* Parent, const TShownMessageBox& Box) {
    if (ActiveScript)
        return ActiveScript->Answer(Box);

    QMessageBox::Icon Icon = QMessageBox::Critical;
    QMessageBox::StandardButtons Buttons = QMessageBox::Ok;
    switch (Box.Kind) {
    case mbError:
        break;
    case mbInformation:
        Icon = QMessageBox::Information;
        break;
    case mbConfirmation:
        Icon = QMessageBox::Question;
        Buttons = QMessageBox::Yes | QMessageBox::No;
        break;
    }
    QMessageBox MessageBox(Icon, Box.Title, Box.Text, Buttons, Parent);
    // Messages may quote what a service answered: never read them as markup. The user may copy an address.
    MessageBox.setTextFormat(Qt::PlainText);
    MessageBox.setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Without a parent the box would otherwise get no owner and could fall behind the main window.
    MessageBox.setWindowModality(Parent ? Qt::WindowModal : Qt::ApplicationModal);
    return MessageBox.exec() == QMessageBox::Yes;
}

} // namespace

QString ApplicationTitle() {
    const QString ExecutablePath = QCoreApplication::applicationFilePath();
    if (ExecutablePath.isEmpty())
        return QCoreApplication::applicationName();
    return QFileInfo(ExecutablePath).completeBaseName();
}

void ShowError(QWidget* Parent, const QString& Text) {
    Show(Parent, {mbError, ApplicationTitle(), Text});
}

void ShowInformation(QWidget* Parent, const QString& Title, const QString& Text) {
    Show(Parent, {mbInformation, Title, Text});
}

bool Confirm(QWidget* Parent, const QString& Text) {
    return Show(Parent, {mbConfirmation, ApplicationTitle(), Text});
}

TMessageBoxScript::TMessageBoxScript() {
    assert(!ActiveScript && "message box scripts do not nest");
    ActiveScript = this;
}

TMessageBoxScript::~TMessageBoxScript() {
    ActiveScript = nullptr;
}

bool TMessageBoxScript::Answer(const TShownMessageBox& Box) {
    Shown.push_back(Box);
    if (OnShow)
        OnShow(Box);
    if (Box.Kind != mbConfirmation || Answers.empty())
        return false;
    const bool Yes = Answers.front();
    Answers.pop_front();
    return Yes;
}
