// A native Wayland window (whatever QT_QPA_PLATFORM says) for the GNOME tests: shows argv[1] as its title,
// then reads lines from stdin: "title TEXT" sets the title, and the end of input ends the program with its
// window.
#include <QGuiApplication>
#include <QPainter>
#include <QRasterWindow>
#include <QSocketNotifier>

#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

// Something to draw: a Wayland window without a buffer is never shown.
class TFilledWindow : public QRasterWindow {
protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(QRect(QPoint(), size()), Qt::darkCyan); }
};

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "wayland");
    QGuiApplication App(argc, argv);
    TFilledWindow Window;
    Window.resize(320, 200);
    Window.setTitle(QString::fromUtf8(argc > 1 ? argv[1] : ""));
    Window.show();

    std::string Pending;
    QSocketNotifier Input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&Input, &QSocketNotifier::activated, [&] {
        char Buffer[512];
        const auto Count = read(STDIN_FILENO, Buffer, sizeof Buffer);
        // Qt 6.4's Wayland client can hang in its exit path (its event thread never wakes up), so the window
        // goes the way a crashed client's does: the compositor sees the connection close.
        if (Count <= 0)
            _exit(0);
        Pending.append(Buffer, static_cast<std::size_t>(Count));
        for (auto End = Pending.find('\n'); End != std::string::npos; End = Pending.find('\n')) {
            const auto Line = Pending.substr(0, End);
            Pending.erase(0, End + 1);
            if (Line.rfind("title ", 0) == 0)
                Window.setTitle(QString::fromStdString(Line.substr(6)));
        }
    });
    return App.exec();
}
