#pragma once

#include "schedule/LocalTimeZone.h"
#include "schedule/Schedule.h"
#include "schedule/ScheduleTracker.h"

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The schedules of the rules while watching, by their place in the user's list (the main window's rule
// first): whether a rule may fire now, the log's lines when a schedule opens or closes, and the status line.
// IsOpen may be asked from any thread (it keeps no state); the rest belongs to the owner's thread.
class TRuleSchedules {
public:
    struct TEntry {
        std::string Name;
        bool Enabled = true;
        TSchedule Schedule;
    };

    TRuleSchedules(std::vector<TEntry> Rules, std::unique_ptr<ILocalTimeZone> Zone,
                   std::chrono::system_clock::time_point Start);

    bool IsOpen(std::size_t Rule, std::chrono::system_clock::time_point Now) const;
    // Brings the schedules to Now: a line for each rule switched on whose schedule opened or closed since.
    std::vector<std::string> Update(std::chrono::system_clock::time_point Now);
    // When a schedule next opens or closes; none when none will.
    std::optional<std::chrono::system_clock::time_point> NextChange() const { return Tracker.NextChange(); }
    // "Watching: Main window, Evening. ..."; empty for the main window's rule alone without a schedule.
    std::string Status(std::chrono::system_clock::time_point Now) const;

private:
    static std::vector<TSchedule> SchedulesOf(const std::vector<TEntry>& Rules);

    const std::vector<TEntry> Rules;
    const std::unique_ptr<ILocalTimeZone> Zone;
    TScheduleTracker Tracker;
};
