#pragma once

#include <memory>
#include <optional>
#include <string>

struct wl_display;

// A plain Wayland client of the tests' own, on its own connection to the compositor WAYLAND_DISPLAY names:
// it opens xdg-shell toplevel windows, changes their titles and closes them. Every call returns once the
// compositor has handled it (a round trip), so what the compositor reports next is already decided.
class TWaylandTestClient {
public:
    class TWindow;

    TWaylandTestClient();
    ~TWaylandTestClient();
    TWaylandTestClient(const TWaylandTestClient&) = delete;
    TWaylandTestClient& operator=(const TWaylandTestClient&) = delete;

    // A mapped toplevel window (the compositor lists it from then on), showing Title from its first frame
    // when one is given. Destroying it closes the window.
    std::unique_ptr<TWindow> Open(const std::optional<std::string>& Title);

    void RoundTrip();
    // Answers the compositor (its pings above all) until Fd has something to read; raises when the
    // connection is lost.
    void ServeUntilReadable(int Fd);

    struct TGlobals;

private:
    wl_display* Display = nullptr;
    std::unique_ptr<TGlobals> Globals;
};

class TWaylandTestClient::TWindow {
public:
    ~TWindow();
    TWindow(const TWindow&) = delete;
    TWindow& operator=(const TWindow&) = delete;

    void SetTitle(const std::string& Title);

    struct TState;

private:
    friend class TWaylandTestClient;
    explicit TWindow(TWaylandTestClient& Client);

    TWaylandTestClient& Client;
    std::unique_ptr<TState> State;
};
