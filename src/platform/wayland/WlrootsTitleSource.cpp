#include "platform/wayland/WlrootsTitleSource.h"

#include "common/TextEncoding.h"
#include "platform/wayland/WaylandConnection.h"

#include "wlr-foreign-toplevel-management-unstable-v1-client-protocol.h"
#include <wayland-client.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <sys/eventfd.h>
#include <unistd.h>
#include <unordered_map>
#include <utility>

// The compositor announces each toplevel as a handle, then sends its state (title, app_id, state, outputs)
// piece by piece and "done" when a consistent set has been sent: only then is the state applied. "closed"
// ends the handle. Binding the manager makes the compositor announce every toplevel there is, each with its
// state and a "done"; those are the windows that were there before we listened.

namespace {

const std::string CantWatch = "Can't watch Wayland window titles";
const std::string StoppedWatching = "Stopped watching Wayland window titles";

// Version 3 added "parent", which the listener below handles; nothing later is known to this code.
constexpr std::uint32_t ManagerVersion = 3;

class TWlrootsWatch {
public:
    explicit TWlrootsWatch(ITitleSink& Sink) : Connection(CantWatch), Sink(Sink) {}

    ~TWlrootsWatch() {
        for (auto& [Handle, Toplevel] : Toplevels)
            zwlr_foreign_toplevel_handle_v1_destroy(Handle);
        if (Manager != nullptr)
            zwlr_foreign_toplevel_manager_v1_destroy(Manager);
        if (Registry != nullptr)
            wl_registry_destroy(Registry);
    }
    TWlrootsWatch(const TWlrootsWatch&) = delete;
    TWlrootsWatch& operator=(const TWlrootsWatch&) = delete;

    // Binds the manager and learns the toplevels there are now. False when woken by WakeFd first.
    bool Start(int WakeFd) {
        Registry = wl_display_get_registry(Connection.Display());
        wl_registry_add_listener(Registry, &RegistryListener, this);
        bool GlobalsKnown = false;
        if (!RoundTrip(WakeFd, GlobalsKnown))
            return false;
        if (ManagerName == 0)
            throw ETitleWatchUnavailable(CantWatch +
                                         ": this compositor does not let programs see the list of "
                                         "windows (it offers no zwlr_foreign_toplevel_manager_v1).");
        Manager = static_cast<zwlr_foreign_toplevel_manager_v1*>(
            wl_registry_bind(Registry, ManagerName, &zwlr_foreign_toplevel_manager_v1_interface,
                             std::min(ManagerOfferedVersion, ManagerVersion)));
        zwlr_foreign_toplevel_manager_v1_add_listener(Manager, &ManagerListener, this);
        // Every toplevel announced before this round trip's answer was there before we listened; the answer
        // itself, not the end of the dispatch it comes in, draws the line, as a window may open just after.
        if (!RoundTrip(WakeFd, Listening))
            return false;
        RethrowFailure();
        return true;
    }

    // Reports changes until woken by WakeFd.
    void Loop(int WakeFd) {
        Connection.DispatchUntil(
            [this] {
                RethrowFailure();
                if (Finished)
                    throw ETitleWatchUnavailable(
                        StoppedWatching + ": the compositor stopped telling programs about its windows. "
                                          "Start watching again.");
                return false;
            },
            WakeFd, std::nullopt, StoppedWatching);
    }

private:
    struct TToplevel {
        std::uint64_t Window = 0;
        bool Baseline = false;              // there before we listened: its first "done" is not a change
        std::optional<std::string> Pending; // title received since the last "done"
        std::optional<std::string> Applied; // title at the last "done"
    };

    // Sets Reached when the compositor has handled every request before; false when woken by WakeFd first.
    bool RoundTrip(int WakeFd, bool& Reached) {
        const std::unique_ptr<wl_callback, void (*)(wl_callback*)> Sync(wl_display_sync(Connection.Display()),
                                                                        wl_callback_destroy);
        wl_callback_add_listener(Sync.get(), &SyncListener, &Reached);
        return Connection.DispatchUntil([&] { return Reached; }, WakeFd, std::nullopt, CantWatch) ==
               TWaylandConnection::weDone;
    }

    // Listener callbacks run inside libwayland's C code, which no exception may cross: a failure is kept
    // and thrown once dispatching has returned, and nothing more is reported after it.
    template <typename TAction> void Guarded(TAction Action) noexcept {
        if (Failure)
            return;
        try {
            Action();
        } catch (...) {
            Failure = std::current_exception();
        }
    }

    void RethrowFailure() {
        if (Failure)
            std::rethrow_exception(std::exchange(Failure, nullptr));
    }

    static TWlrootsWatch& Self(void* Data) { return *static_cast<TWlrootsWatch*>(Data); }

    static void OnGlobal(void* Data, wl_registry*, std::uint32_t Name, const char* Interface,
                         std::uint32_t Version) {
        if (std::strcmp(Interface, zwlr_foreign_toplevel_manager_v1_interface.name) == 0) {
            Self(Data).ManagerName = Name;
            Self(Data).ManagerOfferedVersion = Version;
        }
    }
    static void OnGlobalRemove(void*, wl_registry*, std::uint32_t) {}

    static void OnSynced(void* Data, wl_callback*, std::uint32_t) { *static_cast<bool*>(Data) = true; }

    static void OnToplevel(void* Data, zwlr_foreign_toplevel_manager_v1*,
                           zwlr_foreign_toplevel_handle_v1* Handle) {
        TWlrootsWatch& Watch = Self(Data);
        // Window handles are never reused, so a later window never inherits what the sink knew of an
        // earlier one.
        TToplevel Toplevel;
        Toplevel.Window = ++Watch.LastWindow;
        Toplevel.Baseline = !Watch.Listening;
        zwlr_foreign_toplevel_handle_v1_add_listener(Handle, &HandleListener, Data);
        try {
            Watch.Toplevels.emplace(Handle, Toplevel);
        } catch (...) {
            zwlr_foreign_toplevel_handle_v1_destroy(Handle);
            if (!Watch.Failure)
                Watch.Failure = std::current_exception();
        }
    }

    static void OnFinished(void* Data, zwlr_foreign_toplevel_manager_v1*) { Self(Data).Finished = true; }

    TToplevel* Find(zwlr_foreign_toplevel_handle_v1* Handle) {
        const auto Found = Toplevels.find(Handle);
        return Found != Toplevels.end() ? &Found->second : nullptr;
    }

    static void OnTitle(void* Data, zwlr_foreign_toplevel_handle_v1* Handle, const char* Title) {
        TWlrootsWatch& Watch = Self(Data);
        Watch.Guarded([&] {
            if (TToplevel* Toplevel = Watch.Find(Handle))
                Toplevel->Pending = Title;
        });
    }

    static void OnDone(void* Data, zwlr_foreign_toplevel_handle_v1* Handle) {
        TWlrootsWatch& Watch = Self(Data);
        Watch.Guarded([&] {
            TToplevel* Toplevel = Watch.Find(Handle);
            if (Toplevel == nullptr)
                return;
            const bool Baseline = std::exchange(Toplevel->Baseline, false);
            if (!Toplevel->Pending)
                return;
            std::string Title = std::move(*Toplevel->Pending);
            Toplevel->Pending.reset();
            // "done" also closes changes of state or outputs: only a different title is news.
            const bool Report = Toplevel->Applied != Title && !Baseline;
            Toplevel->Applied = std::move(Title);
            if (Report)
                Watch.Sink.TitleChanged(Toplevel->Window, Utf8ToUtf16(*Toplevel->Applied));
        });
    }

    static void OnClosed(void* Data, zwlr_foreign_toplevel_handle_v1* Handle) {
        TWlrootsWatch& Watch = Self(Data);
        // The compositor sends nothing more on a closed handle; ours goes with it.
        const auto Found = Watch.Toplevels.find(Handle);
        zwlr_foreign_toplevel_handle_v1_destroy(Handle);
        if (Found == Watch.Toplevels.end())
            return;
        const std::uint64_t Window = Found->second.Window;
        Watch.Toplevels.erase(Found);
        Watch.Guarded([&] { Watch.Sink.WindowGone(Window); });
    }

    // app_id, state, outputs and parent say nothing about a title.
    static void OnAppId(void*, zwlr_foreign_toplevel_handle_v1*, const char*) {}
    static void OnOutputEnter(void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) {}
    static void OnOutputLeave(void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) {}
    static void OnState(void*, zwlr_foreign_toplevel_handle_v1*, wl_array*) {}
    static void OnParent(void*, zwlr_foreign_toplevel_handle_v1*, zwlr_foreign_toplevel_handle_v1*) {}

    static constexpr wl_registry_listener RegistryListener = {OnGlobal, OnGlobalRemove};
    static constexpr wl_callback_listener SyncListener = {OnSynced};
    static constexpr zwlr_foreign_toplevel_manager_v1_listener ManagerListener = {OnToplevel, OnFinished};
    static constexpr zwlr_foreign_toplevel_handle_v1_listener HandleListener = {
        OnTitle, OnAppId, OnOutputEnter, OnOutputLeave, OnState, OnDone, OnClosed, OnParent};

    TWaylandConnection Connection;
    ITitleSink& Sink;
    wl_registry* Registry = nullptr;
    std::uint32_t ManagerName = 0;
    std::uint32_t ManagerOfferedVersion = 0;
    zwlr_foreign_toplevel_manager_v1* Manager = nullptr;
    std::unordered_map<zwlr_foreign_toplevel_handle_v1*, TToplevel> Toplevels;
    std::uint64_t LastWindow = 0;
    bool Listening = false;
    bool Finished = false;
    std::exception_ptr Failure;
};

} // namespace

TWlrootsTitleSource::TWlrootsTitleSource(std::string CompositorName)
    : CompositorName(std::move(CompositorName)), WakeFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    if (WakeFd < 0)
        throw ETitleWatchUnavailable(CantWatch + ": the system refused a wake-up channel (" +
                                     std::string(std::strerror(errno)) + ").");
}

TWlrootsTitleSource::~TWlrootsTitleSource() {
    close(WakeFd);
}

std::string TWlrootsTitleSource::Name() const {
    return "Wayland (" + (CompositorName.empty() ? std::string("wlroots") : CompositorName) + ")";
}

void TWlrootsTitleSource::Run(ITitleSink& Sink, const std::function<void()>& OnListening) {
    if (StopRequested)
        return;
    TWlrootsWatch Watch(Sink);
    if (!Watch.Start(WakeFd))
        return;
    OnListening();
    Watch.Loop(WakeFd);
}

void TWlrootsTitleSource::RequestStop() noexcept {
    StopRequested = true;
    const std::uint64_t One = 1;
    // The eventfd stays readable: every later wait of Run sees the stop too.
    [[maybe_unused]] const auto Written = write(WakeFd, &One, sizeof(One));
}
