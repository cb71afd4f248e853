#include "app/Application.h"
#include "app/MainForm.h"

int main(int Argc, char** Argv) {
    // Follow the screen's scale factor exactly (150 % stays 1.5) instead of rounding it.
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    int ExitCode = 0;
    {
        TNudgekitApplication Application(Argc, Argv);
        TMainForm MainForm;
        MainForm.show();
        ExitCode = TNudgekitApplication::exec();
    }
    // The window is gone, so a worker that finishes late only has its log line dropped.
    TNudgekitApplication::EndProcess(ExitCode);
}
