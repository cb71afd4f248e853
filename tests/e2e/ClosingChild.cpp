#include "ClosingChild.h"

#include "app/NudgekitWindow.h"
#include "gui/Application.h"
#include "gui/MainForm.h"
#include "gui/MessageBoxes.h"
#include "support/TestTls.h"

#include <QComboBox>
#include <QPushButton>
#include <QSocketNotifier>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

std::optional<std::uint16_t> ClosingChildPort(int Argc, char** Argv) {
    for (int Index = 1; Index + 1 < Argc; ++Index)
        if (std::strcmp(Argv[Index], ClosingChildArgument) == 0)
            return static_cast<std::uint16_t>(std::stoul(Argv[Index + 1]));
    return std::nullopt;
}

namespace {

// Exit codes of a child that went wrong before the close; 0 stays the close's own.
constexpr int ChildSetupFailed = 10;
constexpr int ChildShowedABox = 11;

template <typename T> T& Child(const TMainForm& Window, const char* Name) {
    T* Found = Window.findChild<T*>(Name);
    if (!Found) {
        std::cerr << "no " << Name << " in the main window\n";
        std::quick_exit(ChildSetupFailed);
    }
    return *Found;
}

} // namespace

void RunClosingChild(int Argc, char** Argv, std::uint16_t PavlokPort) {
    int ExitCode = 0;
    {
        TNudgekitApplication Application(Argc, Argv);
        // An error box would wait for a click that never comes; it is recorded instead and fails the run.
        TMessageBoxScript Boxes;
        TServiceEndpoints Endpoints;
        Endpoints.Pavlok = TestEndpoint(PavlokPort);
        TNudgekitWindow MainForm(Endpoints);
        MainForm.show();

        auto& Shockers = Child<QComboBox>(MainForm, "ShockerComboBox");
        Shockers.setCurrentIndex(Shockers.findText(ClosingChildShocker));
        auto& WatchButton = Child<QPushButton>(MainForm, "WatchButton");
        WatchButton.click();
        WatchButton.click();
        if (WatchButton.text() != "Start watching") {
            std::cerr << "watching did not stop: the button says " << WatchButton.text().toStdString()
                      << '\n';
            std::quick_exit(ChildSetupFailed);
        }
        Child<QPushButton>(MainForm, "SendButton").click();
        std::cout << "sent" << std::endl;

        QSocketNotifier Input(STDIN_FILENO, QSocketNotifier::Read);
        QObject::connect(&Input, &QSocketNotifier::activated, &MainForm, [&] {
            char Buffer[64];
            const ssize_t Count = ::read(STDIN_FILENO, Buffer, sizeof Buffer);
            // The end of input means the test is gone: close as well rather than linger.
            if (Count <= 0 ||
                std::string(Buffer, static_cast<std::size_t>(Count)).find("close") != std::string::npos) {
                Input.setEnabled(false);
                MainForm.close();
            }
        });
        ExitCode = TNudgekitApplication::exec();
        for (const TShownMessageBox& Box : Boxes.Shown) {
            std::cerr << "a message box showed: " << Box.Text.toStdString() << '\n';
            ExitCode = ChildShowedABox;
        }
    }
    // The window and the application are gone; the stimulus worker may still be waiting for the server.
    TNudgekitApplication::EndProcess(ExitCode);
}
