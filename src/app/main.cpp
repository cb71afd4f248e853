#include "gui/Application.h"
#include "gui/MainForm.h"
#include "common/DataFilePath.h"
#include "common/SingleInstance.h"

#include <QMetaObject>

#include <exception>
#include <memory>

namespace {

// One copy per data folder: the key is the folder itself. Without a folder to name (no HOME) there is
// nothing two copies could share, and the window will say what is wrong.
std::unique_ptr<TSingleInstance> ClaimInstance() {
    std::string Folder;
    try {
        Folder = GetDataFolderPath();
    } catch (const std::exception&) {
    }
    return TSingleInstance::Claim(Folder);
}

} // namespace

int main(int Argc, char** Argv) {
    // Before anything else: a second start only asks the running copy to come forward, and ends.
    std::unique_ptr<TSingleInstance> Instance = ClaimInstance();
    if (!Instance)
        return 0;
    // Follow the screen's scale factor exactly (150 % stays 1.5) instead of rounding it.
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    int ExitCode = 0;
    {
        TNudgekitApplication Application(Argc, Argv);
        TMainForm MainForm;
        Instance->SetKnockHandler([&MainForm] {
            QMetaObject::invokeMethod(
                &MainForm, [&MainForm] { MainForm.BringToFront(); }, Qt::QueuedConnection);
        });
        // The autostart entry asks for this: a start with the session should not put a window in the way.
        MainForm.ShowAtStart(TNudgekitApplication::arguments().contains(QStringLiteral("--minimized")));
        ExitCode = TNudgekitApplication::exec();
        // Nothing may reach the window any more once it goes.
        Instance->SetKnockHandler({});
    }
    // The window is gone, so a worker that finishes late only has its log line dropped.
    TNudgekitApplication::EndProcess(ExitCode);
}
