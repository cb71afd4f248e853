#include "app/NudgekitApp.h"

#include "app/NudgekitWindow.h"
#include "gui/Application.h"
#include "gui/MessageBoxes.h"
#include "platform/DataFilePath.h"
#include "platform/SingleInstance.h"

#include <QMetaObject>

#include <cstdio>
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

TNudgekitApp::TNudgekitApp(int& Argc, char** Argv, bool Minimized)
    : Argc(Argc), Argv(Argv), Minimized(Minimized) {}

int TNudgekitApp::Run() {
    // Follow the screen's scale factor exactly (150 % stays 1.5) instead of rounding it.
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    // Before anything else: a second start only asks the running copy to come forward, and ends. One that
    // cannot tell whether another copy runs, or gets no answer from it, says so and runs no second copy.
    std::unique_ptr<TSingleInstance> Instance;
    try {
        Instance = ClaimInstance();
    } catch (const std::exception& Error) {
        std::fprintf(stderr, "%s\n", Error.what());
        TNudgekitApplication Application(Argc, Argv);
        ShowError(nullptr, QString::fromStdString(Error.what()));
        return 1;
    }
    if (!Instance)
        return 0;
    TNudgekitApplication Application(Argc, Argv);
    TNudgekitWindow MainForm;
    // A data folder where a second copy cannot be detected does not keep the program from starting.
    if (!Instance->Problem().empty())
        MainForm.Log(Instance->Problem());
    // Answered once the window is in front: a later start that hears nothing knows this copy is stuck.
    Instance->SetKnockHandler([&MainForm](TSingleInstance::TAnswer Answer) {
        QMetaObject::invokeMethod(
            &MainForm,
            [&MainForm, Answer = std::move(Answer)] {
                MainForm.BringToFront();
                Answer();
            },
            Qt::QueuedConnection);
    });
    MainForm.ShowAtStart(Minimized);
    const int ExitCode = TNudgekitApplication::exec();
    // Nothing may reach the window any more once it goes; as it goes, it joins every thread of watching and
    // of the test stimuli.
    Instance->SetKnockHandler({});
    return ExitCode;
}
