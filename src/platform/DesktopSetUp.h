#pragma once

#include <filesystem>
#include <string>

// A step the user takes once so that Nudgekit sees every window of the desktop: on GNOME, installing and
// turning on Nudgekit's Shell extension. ChooseTitleSources names it (TTitleSourceSet::SetUpAction) when
// the session needs it; other desktops need none.

struct TDesktopSetUpResult {
    // The windows can be seen now (or nothing was needed): watching picks up by itself.
    bool Done = false;
    // Installed, but the desktop sees it only after the user logs out and in once.
    bool NeedsNewLogin = false;
    // What happened, as a finished sentence for the log.
    std::string Sentence;
};

// Takes the step for this session's desktop, with the program's files found from ProgramFolder. Blocks for
// up to a few seconds of bus calls: call it off the GUI thread. Throws std::runtime_error with a finished
// sentence when the step cannot be taken.
TDesktopSetUpResult SetUpDesktop(const std::filesystem::path& ProgramFolder);
