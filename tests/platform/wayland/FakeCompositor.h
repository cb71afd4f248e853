#pragma once

#include <memory>
#include <string>
#include <thread>

struct wl_display;
struct wl_event_source;

// A Wayland server of the test's own, on a thread of its own, at a socket path of its own. It offers no
// globals at all, or ends every client's connection over a protocol error as soon as it connects.
class TFakeCompositor {
public:
    enum TBehaviour { fbNoGlobals, fbProtocolError };

    explicit TFakeCompositor(TBehaviour Behaviour);
    ~TFakeCompositor();
    TFakeCompositor(const TFakeCompositor&) = delete;
    TFakeCompositor& operator=(const TFakeCompositor&) = delete;

    // For WAYLAND_DISPLAY.
    const std::string& SocketPath() const { return Path; }

    struct TClientHook;

private:
    std::string Folder;
    std::string Path;
    wl_display* Display = nullptr;
    int StopFd = -1;
    wl_event_source* StopSource = nullptr;
    std::unique_ptr<TClientHook> Hook;
    std::thread Thread;
};
