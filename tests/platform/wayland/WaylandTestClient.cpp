#include "platform/wayland/WaylandTestClient.h"

#include "xdg-shell-client-protocol.h"
#include <wayland-client.h>

#include <cstring>
#include <poll.h>
#include <stdexcept>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// The smallest frame that maps a window: the compositor lists a toplevel once it has shown a buffer.
constexpr int FrameSide = 16;

void OnPing(void*, xdg_wm_base* WmBase, std::uint32_t Serial) {
    xdg_wm_base_pong(WmBase, Serial);
}
const xdg_wm_base_listener WmBaseListener = {OnPing};

} // namespace

struct TWaylandTestClient::TGlobals {
    wl_registry* Registry = nullptr;
    wl_compositor* Compositor = nullptr;
    wl_shm* Shm = nullptr;
    xdg_wm_base* WmBase = nullptr;

    static void OnGlobal(void* Data, wl_registry* Registry, std::uint32_t Name, const char* Interface,
                         std::uint32_t) {
        auto& Self = *static_cast<TGlobals*>(Data);
        if (std::strcmp(Interface, wl_compositor_interface.name) == 0)
            Self.Compositor =
                static_cast<wl_compositor*>(wl_registry_bind(Registry, Name, &wl_compositor_interface, 1));
        else if (std::strcmp(Interface, wl_shm_interface.name) == 0)
            Self.Shm = static_cast<wl_shm*>(wl_registry_bind(Registry, Name, &wl_shm_interface, 1));
        else if (std::strcmp(Interface, xdg_wm_base_interface.name) == 0) {
            Self.WmBase =
                static_cast<xdg_wm_base*>(wl_registry_bind(Registry, Name, &xdg_wm_base_interface, 1));
            xdg_wm_base_add_listener(Self.WmBase, &WmBaseListener, nullptr);
        }
    }
    static void OnGlobalRemove(void*, wl_registry*, std::uint32_t) {}
    static constexpr wl_registry_listener Listener = {OnGlobal, OnGlobalRemove};
};

struct TWaylandTestClient::TWindow::TState {
    wl_surface* Surface = nullptr;
    xdg_surface* XdgSurface = nullptr;
    xdg_toplevel* Toplevel = nullptr;
    wl_buffer* Buffer = nullptr;
    std::uint32_t ConfigureSerial = 0;
    bool Configured = false;

    static void OnConfigure(void* Data, xdg_surface*, std::uint32_t Serial) {
        auto& Self = *static_cast<TState*>(Data);
        Self.ConfigureSerial = Serial;
        Self.Configured = true;
    }
    static constexpr xdg_surface_listener SurfaceListener = {OnConfigure};

    static void OnToplevelConfigure(void*, xdg_toplevel*, std::int32_t, std::int32_t, wl_array*) {}
    static void OnClose(void*, xdg_toplevel*) {}
    static void OnBounds(void*, xdg_toplevel*, std::int32_t, std::int32_t) {}
    static void OnCapabilities(void*, xdg_toplevel*, wl_array*) {}
    static constexpr xdg_toplevel_listener ToplevelListener = {OnToplevelConfigure, OnClose, OnBounds,
                                                               OnCapabilities};
};

TWaylandTestClient::TWaylandTestClient() : Globals(std::make_unique<TGlobals>()) {
    Display = wl_display_connect(nullptr);
    if (Display == nullptr)
        throw std::runtime_error("The test client cannot reach the Wayland display.");
    Globals->Registry = wl_display_get_registry(Display);
    wl_registry_add_listener(Globals->Registry, &TGlobals::Listener, Globals.get());
    RoundTrip();
    if (Globals->Compositor == nullptr || Globals->Shm == nullptr || Globals->WmBase == nullptr)
        throw std::runtime_error("The compositor lacks wl_compositor, wl_shm or xdg_wm_base.");
}

TWaylandTestClient::~TWaylandTestClient() {
    xdg_wm_base_destroy(Globals->WmBase);
    wl_shm_destroy(Globals->Shm);
    wl_compositor_destroy(Globals->Compositor);
    wl_registry_destroy(Globals->Registry);
    wl_display_disconnect(Display);
}

void TWaylandTestClient::RoundTrip() {
    if (wl_display_roundtrip(Display) < 0)
        throw std::runtime_error("The test client lost its connection to the compositor.");
}

void TWaylandTestClient::ServeUntilReadable(int Fd) {
    for (;;) {
        while (wl_display_prepare_read(Display) != 0)
            if (wl_display_dispatch_pending(Display) < 0)
                throw std::runtime_error("The test client lost its connection to the compositor.");
        wl_display_flush(Display);
        pollfd Ready[2] = {{wl_display_get_fd(Display), POLLIN, 0}, {Fd, POLLIN, 0}};
        if (poll(Ready, 2, -1) < 0) {
            wl_display_cancel_read(Display);
            continue;
        }
        if ((Ready[0].revents & POLLIN) == 0) {
            wl_display_cancel_read(Display);
        } else if (wl_display_read_events(Display) < 0 || wl_display_dispatch_pending(Display) < 0) {
            throw std::runtime_error("The test client lost its connection to the compositor.");
        }
        if ((Ready[0].revents & (POLLERR | POLLHUP)) != 0)
            throw std::runtime_error("The test client lost its connection to the compositor.");
        if (Ready[1].revents != 0)
            return;
    }
}

std::unique_ptr<TWaylandTestClient::TWindow>
TWaylandTestClient::Open(const std::optional<std::string>& Title) {
    std::unique_ptr<TWindow> Window(new TWindow(*this));
    TWindow::TState& State = *Window->State;
    State.Surface = wl_compositor_create_surface(Globals->Compositor);
    State.XdgSurface = xdg_wm_base_get_xdg_surface(Globals->WmBase, State.Surface);
    xdg_surface_add_listener(State.XdgSurface, &TWindow::TState::SurfaceListener, &State);
    State.Toplevel = xdg_surface_get_toplevel(State.XdgSurface);
    xdg_toplevel_add_listener(State.Toplevel, &TWindow::TState::ToplevelListener, &State);
    if (Title)
        xdg_toplevel_set_title(State.Toplevel, Title->c_str());
    // The first commit carries no buffer: the compositor answers with a configure, and only a buffer
    // attached after acknowledging it maps the window.
    wl_surface_commit(State.Surface);
    while (!State.Configured)
        RoundTrip();
    xdg_surface_ack_configure(State.XdgSurface, State.ConfigureSerial);

    const int Stride = FrameSide * 4;
    const int Size = Stride * FrameSide;
    const int Memory = memfd_create("nudgekit-test-frame", MFD_CLOEXEC);
    if (Memory < 0 || ftruncate(Memory, Size) != 0)
        throw std::runtime_error("The test client cannot make the memory of a frame.");
    wl_shm_pool* Pool = wl_shm_create_pool(Globals->Shm, Memory, Size);
    State.Buffer = wl_shm_pool_create_buffer(Pool, 0, FrameSide, FrameSide, Stride, WL_SHM_FORMAT_ARGB8888);
    wl_shm_pool_destroy(Pool);
    close(Memory);
    wl_surface_attach(State.Surface, State.Buffer, 0, 0);
    wl_surface_commit(State.Surface);
    RoundTrip();
    return Window;
}

TWaylandTestClient::TWindow::TWindow(TWaylandTestClient& Client)
    : Client(Client), State(std::make_unique<TState>()) {}

TWaylandTestClient::TWindow::~TWindow() {
    xdg_toplevel_destroy(State->Toplevel);
    xdg_surface_destroy(State->XdgSurface);
    wl_surface_destroy(State->Surface);
    if (State->Buffer != nullptr)
        wl_buffer_destroy(State->Buffer);
    try {
        Client.RoundTrip();
    } catch (const std::exception&) {
        // A test that lost the compositor fails on its own account.
    }
}

void TWaylandTestClient::TWindow::SetTitle(const std::string& Title) {
    xdg_toplevel_set_title(State->Toplevel, Title.c_str());
    Client.RoundTrip();
}
