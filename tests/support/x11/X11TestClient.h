#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <string>
#include <string_view>

// Another X client for tests: creates windows and changes their titles over its own connection, the way a
// browser would. Connects to $DISPLAY; the test is skipped by the caller when that fails.
class TX11TestClient {
public:
    enum TTitleProperty { tpBoth, tpNetWmName, tpWmName };

    TX11TestClient();
    ~TX11TestClient();
    TX11TestClient(const TX11TestClient&) = delete;
    TX11TestClient& operator=(const TX11TestClient&) = delete;

    bool Connected() const { return Connection != nullptr; }

    struct TWindowOptions {
        // Used as the new window's id when given, so that a test can make an id come back at once after its
        // window was destroyed, as X allows.
        xcb_window_t Id = XCB_WINDOW_NONE;
        // Put in _NET_WM_PID before the window is mapped.
        std::uint32_t Pid = 0;
        // Title only in WM_NAME, like a client that knows nothing of _NET_WM_NAME.
        bool LegacyOnly = false;
    };

    // A mapped top-level window with Title in both title properties.
    xcb_window_t CreateTopLevel(std::string_view Title, TWindowOptions Options);
    xcb_window_t CreateTopLevel(std::string_view Title) { return CreateTopLevel(Title, TWindowOptions{}); }
    xcb_window_t CreateChild(xcb_window_t Parent);

    // Utf8Title goes into _NET_WM_NAME as UTF8_STRING and into WM_NAME as UTF8_STRING, as toolkits do.
    void SetTitle(xcb_window_t Window, std::string_view Utf8Title, TTitleProperty Property = tpBoth);
    // WM_NAME with a legacy type: "STRING" (Latin-1 bytes) or "COMPOUND_TEXT".
    void SetLegacyTitle(xcb_window_t Window, std::string_view Type, std::string_view Bytes);
    void DeleteNetWmName(xcb_window_t Window);
    void Destroy(xcb_window_t Window);

    // Returns once the server has carried out every request sent so far.
    void Sync();
    // Returns once Window counts as a top-level client window: listed by the window manager if there is one.
    bool WaitUntilTopLevel(xcb_window_t Window);
    bool HasWindowManager();

private:
    xcb_atom_t Atom(std::string_view Name);

    xcb_connection_t* Connection = nullptr;
    xcb_screen_t* Screen = nullptr;
};
