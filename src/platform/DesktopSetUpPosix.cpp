#include "platform/DesktopSetUp.h"

#include "platform/gnome/GnomeShellSetup.h"

// Of the Linux desktops only GNOME needs a step of the user's: the others let a program see the windows.
TDesktopSetUpResult SetUpDesktop(const std::filesystem::path& ProgramFolder) {
    const TGnomeSetUpResult GnomeResult = SetUpGnomeSupport(ProgramFolder);
    TDesktopSetUpResult Result;
    Result.Done = GnomeResult.Outcome == soEnabled;
    Result.NeedsNewLogin = GnomeResult.Outcome == soNeedsNewLogin;
    Result.Sentence = GnomeResult.Sentence;
    return Result;
}
