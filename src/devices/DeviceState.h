#pragma once

#include <chrono>
#include <functional>
#include <string>

// What a device last learned about reaching its service.
enum TDeviceStateKind {
    dsConnecting = 0,   // PiShock: a connection attempt is under way
    dsConnected = 1,    // PiShock: the broker answered on the current connection
    dsNotConnected = 2, // PiShock: the last attempt or connection failed; the next one is planned
    dsDelivered = 3,    // Pavlok: the last stimulus was accepted
    dsFailed = 4,       // Pavlok: the last stimulus failed
};

// A change of a device's state, with the finished line the user sees for it (never holding a secret):
// "Connected to the PiShock broker", "Connecting...", "Not connected: <reason>; trying again in 8 s",
// "Last stimulus delivered at 14:02", "Last stimulus failed at 14:02: <reason>".
struct TDeviceState {
    TDeviceStateKind Kind;
    std::string Text;

    bool operator==(const TDeviceState&) const = default;
};

// Told of each change as it happens, on one of the device's threads (never two calls at once for one
// device); may be empty. It must return soon and must not call back into the device.
using TDeviceStateHandler = std::function<void(const TDeviceState&)>;

// Gives the time of day to put into a state line now; tests put in a fixed one.
using TTimeOfDayClock = std::function<std::string()>;
// The local time of day now, for a state line: "14:02".
std::string CurrentTimeOfDay();

// A wait as a state line gives it: "8 s", "0.25 s".
std::string SecondsText(std::chrono::milliseconds Wait);
