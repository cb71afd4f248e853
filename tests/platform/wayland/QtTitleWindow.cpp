// A native Wayland Qt window for the wlroots source's test: shows the title given as its argument, takes
// each line of its standard input as its next title, and quits when its input ends.
#include <QGuiApplication>
#include <QRasterWindow>
#include <QSocketNotifier>

#include <cstdio>
#include <string>
#include <unistd.h>

int main(int argc, char** argv) {
    QGuiApplication Application(argc, argv);
    QRasterWindow Window;
    Window.setTitle(QString::fromUtf8(argc > 1 ? argv[1] : ""));
    Window.resize(160, 120);
    Window.show();

    std::string Line;
    QSocketNotifier Input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&Input, &QSocketNotifier::activated, [&] {
        char Buffer[4096];
        const ssize_t Count = read(STDIN_FILENO, Buffer, sizeof(Buffer));
        if (Count <= 0) {
            Input.setEnabled(false);
            QGuiApplication::quit();
            return;
        }
        Line.append(Buffer, static_cast<std::size_t>(Count));
        for (std::size_t End; (End = Line.find('\n')) != std::string::npos; Line.erase(0, End + 1))
            Window.setTitle(QString::fromUtf8(Line.data(), static_cast<qsizetype>(End)));
    });
    return QGuiApplication::exec();
}
