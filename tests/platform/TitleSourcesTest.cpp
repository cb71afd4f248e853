// The choice of title sources from what the session offers; none of them runs here.
#include "platform/TitleSources.h"
#include "support/EnvironmentVariable.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

TEST(TitleSources, WatchesX11AndTellsWhatAWaylandSessionHides) {
    struct TCase {
        std::optional<std::string> Display;
        std::optional<std::string> WaylandDisplay;
        bool Notice;
    };
    const TCase Cases[] = {
        {":0", std::nullopt, false},
        {":0", "", false},
        {":0", "wayland-0", true},
        // No display at all: X11 is still offered, to tell the user why it cannot watch.
        {std::nullopt, std::nullopt, false},
        {std::nullopt, "wayland-0", true},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Display.value_or("no DISPLAY") + ", " +
                     Case.WaylandDisplay.value_or("no WAYLAND_DISPLAY"));
        TEnvironmentVariable Display("DISPLAY", Case.Display);
        TEnvironmentVariable WaylandDisplay("WAYLAND_DISPLAY", Case.WaylandDisplay);
        const TTitleSourceSet Set = ChooseTitleSources();
        ASSERT_EQ(Set.Sources.size(), 1u);
        EXPECT_EQ(Set.Sources[0]->Name(), "X11 programs");
        if (Case.Notice)
            EXPECT_EQ(
                Set.Description,
                "Watching the window titles of X11 programs only: in this Wayland session, programs that run "
                "directly on Wayland are not seen. Run your browser under Xwayland if its block page goes "
                "unnoticed.");
        else
            EXPECT_EQ(Set.Description, "");
    }
}

} // namespace
