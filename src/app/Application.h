#pragma once

#include <QApplication>

#include <string_view>

// The text of the application-wide error box: Message with a full stop added when it lacks one.
QString ErrorBoxText(std::string_view Message);

// The program's QApplication. An exception that leaves an event handler ends up here and is shown in an
// OK-only error box under the application's title; the program then goes on.
class TNudgekitApplication : public QApplication {
    Q_OBJECT
public:
    TNudgekitApplication(int& Argc, char** Argv);

    bool notify(QObject* Receiver, QEvent* Event) override;

    // Shows the error box for Message; what notify does with a caught exception.
    static void ShowException(std::string_view Message);

    // Ends the process with ExitCode once the window and the application object are gone. Stimulus workers
    // may still be blocked in the network, holding devices built on Asio and OpenSSL; the program does not
    // wait for them, and must not run static destructors under their feet either, so none are run.
    [[noreturn]] static void EndProcess(int ExitCode);
};
