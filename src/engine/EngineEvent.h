#pragma once

#include "devices/DeviceState.h"
#include "engine/EngineText.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// What watching tells whoever shows it, as one type. Line is the log's finished sentence for the event,
// empty when the event is not logged (a match swallowed by a pause, a stimulus that went out as said).
struct TEngineEvent {
    enum EKind {
        Matched,      // a rule's text came into a title; its answer follows as further events
        Skipped,      // the limits held a match back (Line says why)
        PassedOver,   // an earlier rule answered the same title change
        Warned,       // a warning before a zap went out
        Sent,         // a stimulus went out to a device
        Failed,       // a device could not deliver a stimulus
        Cancelled,    // a zap that waited for its warning was called off
        DeviceState,  // a device told how its service can be reached
        PauseChanged, // the pause began (PauseEnd set) or ended
        SendsCounted, // the stimuli the limits count changed (Sends, LastSend)
        Notice,       // a line for the log about watching as a whole
        Stopped,      // watching ended by itself (a title source failed); Line says why
    };
    EKind Kind = Notice;
    std::string Line;
    // The rule it concerns, by its place in the list.
    std::optional<std::size_t> Rule;
    // PauseChanged: the end of the pause on the wall clock; none when it ended.
    std::optional<std::chrono::system_clock::time_point> PauseEnd;
    // SendsCounted: the times the caps count now and the last one's (seconds since 1970, oldest first).
    std::vector<std::int64_t> Sends;
    std::optional<std::int64_t> LastSend;
    // DeviceState.
    std::optional<TDeviceState> State;
    // Cancelled: why the zap was called off.
    std::optional<EZapCancel> CancelReason;
};

// Hears every event; called on the engine's threads (or a device's, for DeviceState), one at a time per
// thread. It must return soon and must not call back into the engine.
using TEngineSubscriber = std::function<void(const TEngineEvent& Event)>;
