#pragma once

#include "platform/TitleSources.h"

#include <string>

// What a Linux session offers for watching window titles, as its probes found it: the X and Wayland
// displays it names, and which compositor or shell answers on the display or the session bus.
struct TSessionOffer {
    bool X11 = false;     // DISPLAY is set
    bool Wayland = false; // WAYLAND_DISPLAY is set
    // The compositor lists its toplevels (the wlroots family); CompositorName ("sway") when it could be told.
    bool WlrootsToplevels = false;
    std::string CompositorName;
    bool KWin = false;       // org.kde.KWin is on the session bus
    bool GnomeShell = false; // org.gnome.Shell is on the session bus
    // Why our GNOME Shell extension cannot report yet (missing, turned off, too old), for the log; empty when
    // it runs.
    std::string GnomeExtensionProblem;
};

// Asks the session, each probe bounded to a few seconds. Outside a Wayland session nothing is asked: X11
// needs no probe, and an X11-only system may have neither a Wayland library's compositor nor a session bus.
TSessionOffer ProbeSession();

// The sources for Offer, and the log's line that names what they watch. Makes the sources; none runs yet.
TTitleSourceSet ChooseTitleSourcesFor(const TSessionOffer& Offer);
