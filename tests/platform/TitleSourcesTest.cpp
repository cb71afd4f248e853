// The choice of title sources from what the session offers; none of them runs here.
#include "platform/TitleSources.h"
#include "platform/SessionOffer.h"
#include "platform/gnome/GnomeShellTexts.h"
#include "support/EnvironmentVariable.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

const std::string NoRoute =
    "Watching the window titles of X11 programs only: this Wayland session offers no way to see the windows "
    "of "
    "programs that run directly on Wayland (Nudgekit sees them on sway and the other wlroots compositors, "
    "KDE "
    "Plasma and GNOME). Start your browser under Xwayland (Firefox with MOZ_ENABLE_WAYLAND=0, Chromium with "
    "--ozone-platform=x11) if its block page goes unnoticed.";

std::vector<std::string> NamesOf(const TTitleSourceSet& Set) {
    std::vector<std::string> Names;
    for (const auto& Source : Set.Sources)
        Names.push_back(Source->Name());
    return Names;
}

TEST(TitleSources, EachSessionGetsItsRouteAndALineNamingIt) {
    struct TCase {
        const char* Session;
        TSessionOffer Offer;
        std::vector<std::string> Names;
        std::string Description;
    };
    TSessionOffer X11;
    X11.X11 = true;
    TSessionOffer GnomeOnX11 = X11;
    GnomeOnX11.GnomeShell = true;
    TSessionOffer UnknownCompositor = X11;
    UnknownCompositor.Wayland = true;
    TSessionOffer Sway = UnknownCompositor;
    Sway.WlrootsToplevels = true;
    Sway.CompositorName = "sway";
    TSessionOffer UnnamedWlroots = Sway;
    UnnamedWlroots.CompositorName.clear();
    TSessionOffer Plasma = UnknownCompositor;
    Plasma.KWin = true;
    TSessionOffer PlasmaWithoutXwayland = Plasma;
    PlasmaWithoutXwayland.X11 = false;
    TSessionOffer Gnome = UnknownCompositor;
    Gnome.GnomeShell = true;
    TSessionOffer GnomeExtensionOff = Gnome;
    GnomeExtensionOff.GnomeExtensionProblem = GnomeShellTexts::ExtensionDisabled;
    TSessionOffer NoDisplayAtAll;

    const TCase Cases[] = {
        {"X11", X11, {"X11 programs"}, ""},
        {"GNOME on X11", GnomeOnX11, {"X11 programs"}, ""},
        // X11 without a display is still offered: its Run tells the user why it cannot watch.
        {"no display", NoDisplayAtAll, {"X11 programs"}, ""},
        {"sway", Sway, {"Wayland (sway)"}, "Watching window titles on Wayland (sway)."},
        {"unnamed wlroots",
         UnnamedWlroots,
         {"Wayland (wlroots)"},
         "Watching window titles on Wayland (wlroots)."},
        {"KDE Plasma",
         Plasma,
         {"Wayland (KDE Plasma)", "X11 programs"},
         "Watching window titles on Wayland (KDE Plasma) and of X11 programs."},
        {"KDE Plasma without Xwayland",
         PlasmaWithoutXwayland,
         {"Wayland (KDE Plasma)"},
         "Watching window titles on Wayland (KDE Plasma)."},
        {"GNOME", Gnome, {"Wayland (GNOME)"}, "Watching window titles on Wayland (GNOME)."},
        {"GNOME, extension off",
         GnomeExtensionOff,
         {"Wayland (GNOME)"},
         std::string("Watching window titles on Wayland (GNOME). ") + GnomeShellTexts::ExtensionDisabled},
        {"unknown compositor", UnknownCompositor, {"X11 programs"}, NoRoute},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Session);
        const TTitleSourceSet Set = ChooseTitleSourcesFor(Case.Offer);
        EXPECT_EQ(NamesOf(Set), Case.Names);
        EXPECT_EQ(Set.Description, Case.Description);
        // Only GNOME's missing or turned-off extension asks the user for a step.
        EXPECT_EQ(Set.SetUpAction, Case.Offer.GnomeExtensionProblem.empty() ? "" : "Set up GNOME support...");
    }
}

// The probes themselves, where nothing answers: an X11-only system, or a Wayland display and a session bus
// that cannot be reached.
TEST(TitleSources, WatchesX11WhereNoCompositorOrBusAnswers) {
    TEnvironmentVariable Bus("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/nudgekit-test-bus");
    struct TCase {
        std::optional<std::string> Display;
        std::optional<std::string> WaylandDisplay;
        bool Notice;
    };
    const TCase Cases[] = {
        {":0", std::nullopt, false},
        {":0", "", false},
        {":0", "/nonexistent/wayland-0", true},
        {std::nullopt, std::nullopt, false},
        {std::nullopt, "/nonexistent/wayland-0", true},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Display.value_or("no DISPLAY") + ", " +
                     Case.WaylandDisplay.value_or("no WAYLAND_DISPLAY"));
        TEnvironmentVariable Display("DISPLAY", Case.Display);
        TEnvironmentVariable WaylandDisplay("WAYLAND_DISPLAY", Case.WaylandDisplay);
        const TTitleSourceSet Set = ChooseTitleSources();
        EXPECT_EQ(NamesOf(Set), std::vector<std::string>{"X11 programs"});
        EXPECT_EQ(Set.Description, Case.Notice ? NoRoute : "");
    }
}

} // namespace
