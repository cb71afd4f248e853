#include "platform/wayland/FakeCompositor.h"

#include <wayland-server-core.h>
#include <wayland-server-protocol.h>

#include <filesystem>
#include <stdexcept>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

struct TFakeCompositor::TClientHook {
    wl_listener Listener{};
    bool Running = true;

    // The client's wl_display object (id 1) exists from the start: an error on it ends the connection.
    static void OnClientCreated(wl_listener*, void* Data) {
        auto* Client = static_cast<wl_client*>(Data);
        wl_resource_post_error(wl_client_get_object(Client, 1), WL_DISPLAY_ERROR_INVALID_OBJECT,
                               "a fault the test asked for");
    }
    static int OnStop(int, std::uint32_t, void* Data) {
        static_cast<TClientHook*>(Data)->Running = false;
        return 0;
    }
};

TFakeCompositor::TFakeCompositor(TBehaviour Behaviour) : Hook(std::make_unique<TClientHook>()) {
    char Template[] = "/tmp/nudgekit-fake-compositor.XXXXXX";
    Folder = mkdtemp(Template);
    Path = Folder + "/wayland-fake";
    sockaddr_un Address{};
    Address.sun_family = AF_UNIX;
    Path.copy(Address.sun_path, Path.size());
    const int Socket = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (bind(Socket, reinterpret_cast<const sockaddr*>(&Address), sizeof(Address)) != 0 ||
        listen(Socket, 4) != 0)
        throw std::runtime_error("The fake compositor cannot listen.");

    Display = wl_display_create();
    if (wl_display_add_socket_fd(Display, Socket) != 0)
        throw std::runtime_error("The fake compositor cannot take its socket.");
    if (Behaviour == fbProtocolError) {
        Hook->Listener.notify = TClientHook::OnClientCreated;
        wl_display_add_client_created_listener(Display, &Hook->Listener);
    }
    StopFd = eventfd(0, EFD_CLOEXEC);
    wl_event_loop* Loop = wl_display_get_event_loop(Display);
    StopSource = wl_event_loop_add_fd(Loop, StopFd, WL_EVENT_READABLE, TClientHook::OnStop, Hook.get());
    Thread = std::thread([this, Loop] {
        while (Hook->Running) {
            wl_event_loop_dispatch(Loop, -1);
            wl_display_flush_clients(Display);
        }
    });
}

TFakeCompositor::~TFakeCompositor() {
    const std::uint64_t One = 1;
    [[maybe_unused]] const auto Written = write(StopFd, &One, sizeof(One));
    Thread.join();
    wl_event_source_remove(StopSource);
    wl_display_destroy_clients(Display);
    wl_display_destroy(Display); // closes the socket it took
    close(StopFd);
    std::filesystem::remove_all(Folder);
}
