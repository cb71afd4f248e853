#pragma once

#include "schedule/LocalTimeZone.h"
#include "schedule/Schedule.h"

#include <chrono>
#include <cstddef>
#include <optional>
#include <vector>

// Follows the schedules of the rules while watching: whether each is open, which opened or closed since it
// was last asked (for the log), and when the next change comes (for a timer and the status line). Not
// thread-safe: one thread owns it. Zone must outlive it.
class TScheduleTracker {
public:
    struct TChange {
        std::size_t Rule; // the index in the list given at construction
        bool Opened;

        bool operator==(const TChange&) const = default;
    };

    TScheduleTracker(std::vector<TSchedule> Schedules, const ILocalTimeZone& Zone,
                     std::chrono::system_clock::time_point Start);

    // Whether the rule's schedule was open at the last Update (or at Start).
    bool IsOpen(std::size_t Rule) const { return Open.at(Rule); }
    // Brings every schedule to Now; gives the rules whose schedule opened or closed since, in list order. A
    // schedule that opened and closed again in between gives nothing: it was not seen open.
    std::vector<TChange> Update(std::chrono::system_clock::time_point Now);
    // The soonest moment after the last Update at which any schedule opens or closes; none when none will.
    std::optional<std::chrono::system_clock::time_point> NextChange() const;

private:
    std::vector<TSchedule> Schedules;
    const ILocalTimeZone& Zone;
    std::vector<bool> Open;
    std::chrono::system_clock::time_point Now;
};
