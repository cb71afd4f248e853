#pragma once

#include "platform/TitleSource.h"

// Looks at the session and makes its sources; none of them runs yet. Throws ETitleWatchUnavailable when no
// route to any window's title exists here.
TTitleSourceSet ChooseTitleSources();
