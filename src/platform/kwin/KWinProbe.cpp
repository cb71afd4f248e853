#include "platform/kwin/KWinProbe.h"

#include "platform/kwin/KWinBus.h"

#include <systemd/sd-bus.h>

#include <chrono>
#include <cstdint>
#include <memory>

namespace {

struct TBusClose {
    // Closes without flushing: flushing waits for a bus that may never answer.
    void operator()(sd_bus* Bus) const { sd_bus_close_unref(Bus); }
};

// -1 until the bus answers, then 1 when the name has an owner and 0 otherwise.
int OnAnswer(sd_bus_message* Reply, void* Answer, sd_bus_error*) {
    int HasOwner = 0;
    if (sd_bus_message_is_method_error(Reply, nullptr) || sd_bus_message_read(Reply, "b", &HasOwner) < 0)
        HasOwner = 0;
    *static_cast<int*>(Answer) = HasOwner != 0 ? 1 : 0;
    return 0;
}

} // namespace

// sd-bus itself, not its C++ wrapper: the wrapper waits for the bus's greeting when it connects, for as long
// as the library's own limit (a minute and a half), while this asks and waits within Bound.
bool KWinOnSessionBus(std::chrono::milliseconds Bound) {
    const auto Deadline = std::chrono::steady_clock::now() + Bound;
    sd_bus* Opened = nullptr;
    if (sd_bus_open_user(&Opened) < 0)
        return false;
    const std::unique_ptr<sd_bus, TBusClose> Bus(Opened);
    int Answer = -1;
    if (sd_bus_call_method_async(Bus.get(), nullptr, BusDaemon::Name, BusDaemon::Path, BusDaemon::Interface,
                                 "NameHasOwner", OnAnswer, &Answer, "s", KWin::Name) < 0)
        return false;
    while (Answer < 0) {
        const int Processed = sd_bus_process(Bus.get(), nullptr);
        if (Processed < 0)
            return false;
        if (Processed > 0)
            continue;
        const auto Left =
            std::chrono::ceil<std::chrono::microseconds>(Deadline - std::chrono::steady_clock::now());
        if (Left.count() <= 0 || sd_bus_wait(Bus.get(), static_cast<std::uint64_t>(Left.count())) < 0)
            return false;
    }
    return Answer == 1;
}
