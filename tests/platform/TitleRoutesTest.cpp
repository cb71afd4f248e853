// The route each real desktop gets, chosen by probing it; run inside that desktop's session by its wrapper
// script (one filter per desktop). Only the names of the chosen sources are checked: what each source sees
// is tested beside it.
#include "platform/TitleSources.h"
#include "support/EnvironmentVariable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> ChosenNames() {
    std::vector<std::string> Names;
    for (const auto& Source : ChooseTitleSources().Sources)
        Names.push_back(Source->Name());
    return Names;
}

TEST(TitleRoutes, Sway) {
    EXPECT_EQ(ChosenNames(), std::vector<std::string>{"Wayland (sway)"});
}

TEST(TitleRoutes, KWin) {
    // As if KWin ran Xwayland too; the X11 source connects only when it runs.
    TEnvironmentVariable Display("DISPLAY", ":99");
    EXPECT_EQ(ChosenNames(), (std::vector<std::string>{"Wayland (KDE Plasma)", "X11 programs"}));
}

TEST(TitleRoutes, GnomeShellWithoutOurExtension) {
    EXPECT_EQ(ChosenNames(), std::vector<std::string>{"Wayland (GNOME)"});
}

} // namespace
