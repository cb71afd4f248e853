#include "app/Application.h"

#include "app/MessageBoxes.h"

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

bool TNudgekitApplication::notify(QObject* Receiver, QEvent* Event) {
    try {
        return QApplication::notify(Receiver, Event);
    } catch (const std::exception& Error) {
        ShowException(Error.what());
    } catch (...) {
        ShowException("Something went wrong that the program did not expect");
    }
    return false;
}

void TNudgekitApplication::ShowException(std::string_view Message) {
    ShowError(QApplication::activeWindow(), ErrorBoxText(Message));
}

void TNudgekitApplication::EndProcess(int ExitCode) {
    std::fflush(nullptr);
    std::quick_exit(ExitCode);
}
