#pragma once

#include <QApplication>

#include <functional>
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
    // Runs Handler and shows what it raises in the error box. Handlers connected to Qt signals and queued
    // calls go through this: an exception must not unwind through Qt's own frames, which are not built to
    // clean up after one (guards they hold would leak or stay set).
    static void RunEventHandler(const std::function<void()>& Handler);

    // Ends the process with ExitCode once the window and the application object are gone; the window joined
    // every thread of watching and of the test stimuli as it went.
    [[noreturn]] static void EndProcess(int ExitCode);
};
