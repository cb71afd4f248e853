#include "platform/TitleSources.h"

#include "platform/win32/WinEventTitleSource.h"

// Windows has one route, which sees every program's windows.
TTitleSourceSet ChooseTitleSources() {
    TTitleSourceSet Set;
    Set.Sources.push_back(std::make_unique<TWinEventTitleSource>());
    return Set;
}
