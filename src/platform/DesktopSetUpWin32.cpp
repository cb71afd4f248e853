#include "platform/DesktopSetUp.h"

// Windows lets a program see every window's title: there is nothing to set up.
TDesktopSetUpResult SetUpDesktop(const std::filesystem::path& /*ProgramFolder*/) {
    TDesktopSetUpResult Result;
    Result.Done = true;
    Result.Sentence = "Nothing needs to be set up on this desktop.";
    return Result;
}
