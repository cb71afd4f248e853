#include "platform/wayland/WlrootsProbe.h"

#include "platform/TitleSource.h"
#include "platform/wayland/WaylandConnection.h"

#include <wayland-client.h>

#include <cstring>
#include <memory>

namespace {

constexpr const char* ManagerInterface = "zwlr_foreign_toplevel_manager_v1";

struct TGlobals {
    bool ManagerSeen = false;
    bool Synced = false;
};

void OnGlobal(void* Data, wl_registry*, std::uint32_t, const char* Interface, std::uint32_t) {
    if (std::strcmp(Interface, ManagerInterface) == 0)
        static_cast<TGlobals*>(Data)->ManagerSeen = true;
}

void OnGlobalRemove(void*, wl_registry*, std::uint32_t) {}

void OnSynced(void* Data, wl_callback*, std::uint32_t) {
    static_cast<TGlobals*>(Data)->Synced = true;
}

const wl_registry_listener RegistryListener = {OnGlobal, OnGlobalRemove};
const wl_callback_listener SyncListener = {OnSynced};

} // namespace

TWlrootsOffer ProbeWlrootsToplevels(std::chrono::milliseconds TimeLimit) {
    TWlrootsOffer Offer;
    Offer.DisplayName = WaylandDisplayName();
    if (Offer.DisplayName.empty())
        return Offer;
    const auto Deadline = std::chrono::steady_clock::now() + TimeLimit;
    try {
        const std::string ProblemStart = "The Wayland compositor could not be asked";
        TWaylandConnection Connection(ProblemStart);
        Offer.CompositorName = Connection.CompositorName();
        TGlobals Globals;
        std::unique_ptr<wl_registry, void (*)(wl_registry*)> Registry(
            wl_display_get_registry(Connection.Display()), wl_registry_destroy);
        wl_registry_add_listener(Registry.get(), &RegistryListener, &Globals);
        std::unique_ptr<wl_callback, void (*)(wl_callback*)> Sync(wl_display_sync(Connection.Display()),
                                                                  wl_callback_destroy);
        wl_callback_add_listener(Sync.get(), &SyncListener, &Globals);
        if (Connection.DispatchUntil([&] { return Globals.Synced; }, -1, Deadline, ProblemStart) ==
            TWaylandConnection::weDone)
            Offer.ToplevelsOffered = Globals.ManagerSeen;
    } catch (const ETitleWatchUnavailable&) {
        // A display that cannot be reached offers nothing; the caller says so in its own words.
    }
    return Offer;
}

bool WlrootsToplevelsOffered() {
    return ProbeWlrootsToplevels().ToplevelsOffered;
}
