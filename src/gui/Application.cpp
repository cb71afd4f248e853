#include "gui/Application.h"

#include "gui/MessageBoxes.h"

#include <cstdio>
#include <cstdlib>
#include <exception>

QString ErrorBoxText(std::string_view Message) {
    QString Text = QString::fromUtf8(Message.data(), static_cast<qsizetype>(Message.size()));
    if (!Text.isEmpty() && !Text.endsWith(u'.'))
        Text += u'.';
    return Text;
}

TNudgekitApplication::TNudgekitApplication(int& Argc, char** Argv) : QApplication(Argc, Argv) {}

namespace {

// Shows the exception being handled; call only inside a catch block.
void ShowCurrentException() {
    try {
        throw;
    } catch (const std::exception& Error) {
        TNudgekitApplication::ShowException(Error.what());
    } catch (...) {
        TNudgekitApplication::ShowException("Something went wrong that the program did not expect");
    }
}

} // namespace

bool TNudgekitApplication::notify(QObject* Receiver, QEvent* Event) {
    try {
        return QApplication::notify(Receiver, Event);
    } catch (...) {
        ShowCurrentException();
    }
    return false;
}

void TNudgekitApplication::RunEventHandler(const std::function<void()>& Handler) {
    try {
        Handler();
    } catch (...) {
        ShowCurrentException();
    }
}

void TNudgekitApplication::ShowException(std::string_view Message) {
    ShowError(QApplication::activeWindow(), ErrorBoxText(Message));
}

void TNudgekitApplication::EndProcess(int ExitCode) {
    // Every stimulus worker was joined when the window went: the program ends as any other does.
    std::exit(ExitCode);
}
