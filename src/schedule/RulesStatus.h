#pragma once

#include "schedule/LocalTimeZone.h"
#include "schedule/Schedule.h"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

// One rule as the status line counts it.
struct TRuleStatus {
    std::string Name;
    bool Enabled = true;
    bool InSchedule = true;
    // When its schedule next opens or closes; none for a rule that is always on.
    std::optional<TScheduleChange> NextChange;
};

// The status of a rule with Schedule at Now.
TRuleStatus RuleStatusAt(std::string Name, bool Enabled, const TSchedule& Schedule,
                         std::chrono::system_clock::time_point Now, const ILocalTimeZone& Zone);

// "Watching: Main window, Evenings. "Late night" starts at 23:40.": the rules that watch now (switched on and
// inside their schedule) and the soonest schedule change of a rule that is switched on, by the local clock
// ("on Sat at 10:00" when it is not today). Empty for a single rule without a schedule: it has nothing to
// say that the window does not.
std::string FormatRulesStatus(const std::vector<TRuleStatus>& Rules,
                              std::chrono::system_clock::time_point Now, const ILocalTimeZone& Zone);

// "Matches paused until 14:30." ("until Sat 10:00" when it is not today).
std::string FormatPauseStatus(std::chrono::system_clock::time_point End,
                              std::chrono::system_clock::time_point Now, const ILocalTimeZone& Zone);
