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
};
