#include "platform/TitleSources.h"

#include "platform/x11/X11TitleSource.h"

#include <array>
#include <cstdlib>

// Linux and the other X11 desktops. Programs that run directly on Wayland need a route of the compositor's
// own; X11 sees the others, Xwayland's included, and runs beside whichever route was found.

namespace {

// A route to the titles of programs that run directly on Wayland: its source when this session offers it
// (the compositor answers, the script or extension is there), nullptr when it does not.
using TWaylandRouteProbe = std::unique_ptr<ITitleSource> (*)();

// Tried in order; the first that answers is taken.
constexpr std::array<TWaylandRouteProbe, 0> WaylandRoutes{};

bool EnvironmentSet(const char* Name) {
    const char* Value = std::getenv(Name);
    return Value != nullptr && *Value != '\0';
}

} // namespace

TTitleSourceSet ChooseTitleSources() {
    TTitleSourceSet Set;
    const bool Wayland = EnvironmentSet("WAYLAND_DISPLAY");
    bool SeesWaylandPrograms = false;
    if (Wayland) {
        for (const TWaylandRouteProbe Probe : WaylandRoutes) {
            if (std::unique_ptr<ITitleSource> Source = Probe()) {
                Set.Sources.push_back(std::move(Source));
                SeesWaylandPrograms = true;
                break;
            }
        }
    }
    // Without any other route X11 is still the one offered: when no display can be reached, its Run tells
    // the user why and what to do.
    if (EnvironmentSet("DISPLAY") || Set.Sources.empty())
        Set.Sources.push_back(std::make_unique<TX11TitleSource>());
    if (Wayland && !SeesWaylandPrograms)
        Set.Description =
            "Watching the window titles of X11 programs only: in this Wayland session, programs "
            "that run directly on Wayland are not seen. Run your browser under Xwayland if its "
            "block page goes unnoticed.";
    return Set;
}
