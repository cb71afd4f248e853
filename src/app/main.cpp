#include "app/Application.h"
#include "app/MainForm.h"

#include <cstdio>
#include <cstdlib>

int main(int Argc, char** Argv) {
    // Follow the screen's scale factor exactly (150 % stays 1.5) instead of rounding it.
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    int ExitCode = 0;
    {
        TNudgekitApplication Application(Argc, Argv);
        TMainForm MainForm;
        Application.setWindowIcon(MainForm.windowIcon());
        MainForm.show();
        ExitCode = TNudgekitApplication::exec();
    }
    // Stimulus workers may still be blocked in the network, holding devices that use Asio and OpenSSL. The
    // program does not wait for them, and must not run static destructors under their feet either: end the
    // process here without them. The window is gone, so a late worker's log line is simply dropped.
    std::fflush(nullptr);
    std::quick_exit(ExitCode);
}
