#include "platform/kwin/KWinProbe.h"

#include "platform/kwin/KWinBus.h"

#include <sdbus-c++/sdbus-c++.h>

#include <exception>

bool KWinOnSessionBus(std::chrono::milliseconds Bound) {
    try {
        const auto Connection = sdbus::createSessionBusConnection();
        // Also bounds the connection's handshake with the bus, which the first call waits for.
        Connection->setMethodCallTimeout(Bound);
        const auto Bus = sdbus::createProxy(*Connection, BusDaemon::Name, BusDaemon::Path);
        bool HasOwner = false;
        Bus->callMethod("NameHasOwner")
            .onInterface(BusDaemon::Interface)
            .withArguments(KWin::Name)
            .storeResultsTo(HasOwner);
        return HasOwner;
    } catch (const std::exception&) {
        return false;
    }
}
