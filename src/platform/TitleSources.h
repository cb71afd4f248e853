#pragma once

#include "platform/TitleSource.h"

#include <memory>
#include <string>
#include <vector>

// The routes to window titles that this session offers, chosen at run time from what the desktop answers
// (Wayland registry globals, bus names, an X display), never from the desktop's name alone.
struct TTitleSourceSet {
    std::vector<std::unique_ptr<ITitleSource>> Sources;
    // The log's line when watching starts: what is watched here and, when part of the desktop cannot be
    // seen, what the user can do about it.
    std::string Description;
    // The status bar's action for a step the user can take once so that windows now unseen can be seen
    // ("Set up GNOME support..."; SetUpDesktop takes it); empty when nothing is needed.
    std::string SetUpAction;
};

// Looks at the session and makes its sources; none of them runs yet. Throws ETitleWatchUnavailable when no
// route to any window's title exists here.
TTitleSourceSet ChooseTitleSources();
