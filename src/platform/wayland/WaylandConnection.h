#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

struct wl_display;

// The Wayland display this session names (WAYLAND_DISPLAY, a socket name or an absolute path); empty when
// the session has none, as on an X11-only desktop.
std::string WaylandDisplayName();

// A connection of our own to the compositor, apart from the one Qt may hold for our window. It is made to
// the socket WAYLAND_DISPLAY names and never takes over an inherited WAYLAND_SOCKET, which belongs to the
// toolkit. Used by one thread at a time.
class TWaylandConnection {
public:
    // Throws ETitleWatchUnavailable, with a sentence that begins with ProblemStart ("Can't watch Wayland
    // window titles"), when the session has no Wayland display or it cannot be reached.
    explicit TWaylandConnection(const std::string& ProblemStart);
    ~TWaylandConnection();
    TWaylandConnection(const TWaylandConnection&) = delete;
    TWaylandConnection& operator=(const TWaylandConnection&) = delete;

    wl_display* Display() const { return Connection; }

    // The compositor's program name as the system knows the process at the other end ("sway"); empty when
    // it cannot be told, as across a container's boundary.
    std::string CompositorName() const;

    enum TWaitEnd { weDone, weWoken, weTimedOut };

    // Reads and dispatches the compositor's events until Done() holds (asked before each wait, on this
    // thread, never while a read is prepared), WakeFd (when not -1) becomes readable, or Deadline passes.
    // Throws ETitleWatchUnavailable, with a sentence that begins with ProblemStart ("Stopped watching
    // Wayland window titles"), when the connection is lost or the compositor ends it over a protocol error.
    TWaitEnd DispatchUntil(const std::function<bool()>& Done, int WakeFd,
                           std::optional<std::chrono::steady_clock::time_point> Deadline,
                           const std::string& ProblemStart);

private:
    [[noreturn]] void ThrowLost(const std::string& ProblemStart) const;

    wl_display* Connection = nullptr;
};
