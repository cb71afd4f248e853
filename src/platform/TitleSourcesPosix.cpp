#include "platform/TitleSources.h"

#include "platform/SessionOffer.h"
#include "platform/gnome/GnomeShellTexts.h"
#include "platform/gnome/GnomeShellTitleSource.h"
#include "platform/kwin/KWinTitleSource.h"
#include "platform/wayland/WlrootsTitleSource.h"
#include "platform/x11/X11TitleSource.h"

// Linux and the other X11 desktops. Programs that run directly on Wayland need a route of the compositor's
// own; X11 sees the others, Xwayland's included.

namespace {

// "Watching window titles on Wayland (KDE Plasma) and of X11 programs."
std::string WatchedLine(const TTitleSourceSet& Set) {
    std::string Line = "Watching window titles on " + Set.Sources[0]->Name();
    if (Set.Sources.size() > 1)
        Line += " and of " + Set.Sources[1]->Name();
    return Line + ".";
}

} // namespace

TTitleSourceSet ChooseTitleSourcesFor(const TSessionOffer& Offer) {
    TTitleSourceSet Set;
    if (!Offer.Wayland) {
        // An X11 session: X11 sees every window, as it always has; nothing to say. Without any display X11
        // is still the one offered: its Run tells the user why and what to do.
        Set.Sources.push_back(std::make_unique<TX11TitleSource>());
        return Set;
    }
    if (Offer.WlrootsToplevels) {
        // The compositor lists Xwayland's windows as well: X11 beside it would report each of them twice.
        Set.Sources.push_back(std::make_unique<TWlrootsTitleSource>(Offer.CompositorName));
        Set.Description = WatchedLine(Set);
        return Set;
    }
    if (Offer.KWin) {
        // The script leaves the windows of X11 programs to the X11 source.
        Set.Sources.push_back(std::make_unique<TKWinTitleSource>());
        if (Offer.X11)
            Set.Sources.push_back(std::make_unique<TX11TitleSource>());
        Set.Description = WatchedLine(Set);
        return Set;
    }
    if (Offer.GnomeShell) {
        // Chosen even while our extension is missing or off, so that watching picks up once it is set up.
        // The shell reports the windows of X11 programs too.
        Set.Sources.push_back(std::make_unique<TGnomeShellTitleSource>());
        Set.Description = WatchedLine(Set);
        if (!Offer.GnomeExtensionProblem.empty()) {
            Set.Description += " " + Offer.GnomeExtensionProblem;
            Set.SetUpAction = GnomeShellTexts::SetUpAction;
        }
        return Set;
    }
    Set.Sources.push_back(std::make_unique<TX11TitleSource>());
    Set.Description =
        "Watching the window titles of X11 programs only: this Wayland session offers no way to see the "
        "windows of programs that run directly on Wayland (Nudgekit sees them on sway and the other wlroots "
        "compositors, KDE Plasma and GNOME). Start your browser under Xwayland (Firefox with "
        "MOZ_ENABLE_WAYLAND=0, Chromium with --ozone-platform=x11) if its block page goes unnoticed.";
    return Set;
}

TTitleSourceSet ChooseTitleSources() {
    return ChooseTitleSourcesFor(ProbeSession());
}
