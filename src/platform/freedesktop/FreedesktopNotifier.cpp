#include "platform/freedesktop/FreedesktopNotifier.h"

#include "platform/ThreadName.h"
#include "platform/freedesktop/NotificationsBus.h"

#include <sdbus-c++/sdbus-c++.h>

#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// A service that does not answer lets notices pile up; the oldest are the first to be out of date.
constexpr std::size_t MaxWaiting = 8;

// The bus connection and the last notice's id, which a notice that replaces it names. Lives on the
// notifier's thread only.
class TNotifyCalls {
public:
    explicit TNotifyCalls(std::chrono::milliseconds CallTimeout) : CallTimeout(CallTimeout) {}

    // False when the notice could not be shown.
    bool Send(const TDesktopNotice& Notice) {
        try {
            if (!Connection) {
                Connection = sdbus::createSessionBusConnection();
                Service = sdbus::createProxy(*Connection, NotificationsBus::Name, NotificationsBus::Path);
            }
            const std::uint32_t Replaces = Notice.ReplacesLast ? LastId : 0;
            // The desktop entry lets the desktop show the program's name and icon with the notice.
            const std::map<std::string, sdbus::Variant> Hints{{"desktop-entry", std::string("nudgekit")}};
            std::uint32_t Id = 0;
            Service->callMethod("Notify")
                .onInterface(NotificationsBus::Interface)
                .withTimeout(CallTimeout)
                .withArguments(std::string("Nudgekit"), Replaces, std::string(), Notice.Text, std::string(),
                               std::vector<std::string>(), Hints, std::int32_t(-1))
                .storeResultsTo(Id);
            LastId = Id;
            return true;
        } catch (const sdbus::Error&) {
            // No bus, no service, or one that did not answer in time: the next notice starts afresh.
            Service.reset();
            Connection.reset();
            LastId = 0;
            return false;
        }
    }

private:
    const std::chrono::milliseconds CallTimeout;
    // The proxy goes before the connection it uses.
    std::unique_ptr<sdbus::IConnection> Connection;
    std::unique_ptr<sdbus::IProxy> Service;
    std::uint32_t LastId = 0;
};

} // namespace

TFreedesktopNotifier::TFreedesktopNotifier(std::chrono::milliseconds CallTimeout)
    : CallTimeout(CallTimeout), Thread([this] { Run(); }) {}

TFreedesktopNotifier::~TFreedesktopNotifier() {
    {
        std::lock_guard Lock(Mutex);
        Stopping = true;
    }
    Wake.notify_all();
    Thread.join();
}

void TFreedesktopNotifier::Show(const TDesktopNotice& Notice) {
    {
        std::lock_guard Lock(Mutex);
        if (Queue.size() >= MaxWaiting)
            Queue.pop_front();
        Queue.push_back(Notice);
    }
    Wake.notify_all();
}

void TFreedesktopNotifier::Run() noexcept {
    SetCurrentThreadName("nk-notify");
    try {
        TNotifyCalls Calls(CallTimeout);
        for (;;) {
            TDesktopNotice Notice;
            {
                std::unique_lock Lock(Mutex);
                Wake.wait(Lock, [this] { return Stopping || !Queue.empty(); });
                if (Queue.empty())
                    return;
                Notice = std::move(Queue.front());
                Queue.pop_front();
            }
            if (Calls.Send(Notice))
                continue;
            // Quitting waits for no further call to a service that has just failed.
            std::lock_guard Lock(Mutex);
            if (Stopping)
                return;
        }
    } catch (...) {
        // Out of memory: notices only repeat the log, which goes on.
    }
}
