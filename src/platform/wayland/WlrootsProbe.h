#pragma once

#include <chrono>
#include <string>

// What the session's Wayland compositor offers for watching other programs' windows.
struct TWlrootsOffer {
    // The compositor lists its toplevels (zwlr_foreign_toplevel_manager_v1, wlroots-based compositors).
    bool ToplevelsOffered = false;
    std::string DisplayName;    // WAYLAND_DISPLAY; empty when the session has no Wayland display
    std::string CompositorName; // "sway", when the process at the other end could be told; else empty
};

// Connects to the session's compositor, reads its globals (one round trip, bounded by TimeLimit) and
// disconnects. Never throws for what the session lacks: no display, a display that does not answer in time
// or a lost connection all read as "not offered". Connects to nothing when WAYLAND_DISPLAY is not set.
TWlrootsOffer ProbeWlrootsToplevels(std::chrono::milliseconds TimeLimit = std::chrono::seconds(2));

// ProbeWlrootsToplevels().ToplevelsOffered.
bool WlrootsToplevelsOffered();
