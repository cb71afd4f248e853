#include "app/Application.h"
#include "app/MainForm.h"

int main(int Argc, char** Argv) {
    // Follow the screen's scale factor exactly (150 % stays 1.5) instead of rounding it.
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    int ExitCode = 0;
    {
        TNudgekitApplication Application(Argc, Argv);
        TMainForm MainForm;
        // The autostart entry asks for this: a start with the session should not put a window in the way.
        MainForm.ShowAtStart(TNudgekitApplication::arguments().contains(QStringLiteral("--minimized")));
        ExitCode = TNudgekitApplication::exec();
    }
    // The window is gone, so a worker that finishes late only has its log line dropped.
    TNudgekitApplication::EndProcess(ExitCode);
}
