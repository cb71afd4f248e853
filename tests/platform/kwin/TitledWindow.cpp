// A native window for the KWin tests, driven line by line on stdin so the test decides every title change:
//   open TITLE    shows a new window that already has TITLE (and has drawn it)
//   title TITLE   gives the window TITLE
//   close         closes the window
// It answers each line with "ok" once the compositor has had the request, so the test never guesses.
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QRasterWindow>
#include <QSocketNotifier>

#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

int main(int argc, char** argv) {
    QGuiApplication App(argc, argv);
    std::unique_ptr<QRasterWindow> Window;
    QSocketNotifier Input(0, QSocketNotifier::Read);
    QObject::connect(&Input, &QSocketNotifier::activated, [&] {
        std::string Line;
        if (!std::getline(std::cin, Line)) {
            App.quit();
            return;
        }
        const auto Space = Line.find(' ');
        const std::string Command = Line.substr(0, Space);
        const QString Text = QString::fromStdString(Space == std::string::npos ? "" : Line.substr(Space + 1));
        if (Command == "open") {
            Window = std::make_unique<QRasterWindow>();
            Window->setTitle(Text);
            Window->resize(200, 100);
            Window->show();
            // Shown means drawn: the compositor maps a window at its first picture, which Qt draws when the
            // compositor has configured the window.
            QDeadlineTimer Bound(60000);
            while (!Window->isExposed() && !Bound.hasExpired())
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
        } else if (Command == "title" && Window) {
            Window->setTitle(Text);
        } else if (Command == "close") {
            Window.reset();
        }
        // Sends what is queued and waits for the compositor's answer to it.
        QGuiApplication::sync();
        std::cout << "ok" << std::endl;
    });
    return App.exec();
}
