#include "platform/SessionOffer.h"

#include "platform/gnome/GnomeShellSetup.h"
#include "platform/kwin/KWinProbe.h"
#include "platform/wayland/WlrootsProbe.h"

#include <cstdlib>

namespace {

bool EnvironmentSet(const char* Name) {
    const char* Value = std::getenv(Name);
    return Value != nullptr && *Value != '\0';
}

} // namespace

TSessionOffer ProbeSession() {
    TSessionOffer Offer;
    Offer.X11 = EnvironmentSet("DISPLAY");
    Offer.Wayland = EnvironmentSet("WAYLAND_DISPLAY");
    if (!Offer.Wayland)
        return Offer;
    // The compositor's own globals first: a wlroots compositor needs no bus at all.
    const TWlrootsOffer Wlroots = ProbeWlrootsToplevels();
    Offer.WlrootsToplevels = Wlroots.ToplevelsOffered;
    Offer.CompositorName = Wlroots.CompositorName;
    if (Offer.WlrootsToplevels)
        return Offer;
    Offer.KWin = KWinOnSessionBus();
    if (Offer.KWin)
        return Offer;
    const TGnomeShellProbe Gnome = ProbeGnomeShell();
    Offer.GnomeShell = Gnome.State != gsNoGnomeShell;
    Offer.GnomeExtensionProblem = GnomeExtensionStateText(Gnome.State);
    return Offer;
}
