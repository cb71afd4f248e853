#include "schedule/RulesStatus.h"

#include <cstdio>

using namespace std::chrono;

namespace {

// The local clock's time At shows, and the day's name when it is not Now's day.
struct TClockText {
    std::string Time;
    std::string OtherDay;
};

TClockText ClockText(system_clock::time_point At, system_clock::time_point Now, const ILocalTimeZone& Zone) {
    const local_seconds Local = ToLocalSeconds(At, Zone);
    const local_days Day = floor<days>(Local);
    const hh_mm_ss<seconds> Time(Local - Day);
    char Clock[8];
    std::snprintf(Clock, sizeof Clock, "%02d:%02d", static_cast<int>(Time.hours().count() % 100),
                  static_cast<int>(Time.minutes().count()));
    if (Day == floor<days>(ToLocalSeconds(Now, Zone)))
        return {Clock, {}};
    return {Clock, std::string(WeekDayNames[weekday(Day).iso_encoding() - 1])};
}

// "at 20:00" today, "on Sat at 10:00" on another day.
std::string WhenText(system_clock::time_point At, system_clock::time_point Now, const ILocalTimeZone& Zone) {
    const TClockText Clock = ClockText(At, Now, Zone);
    return (Clock.OtherDay.empty() ? "" : "on " + Clock.OtherDay + " ") + "at " + Clock.Time;
}

} // namespace

TRuleStatus RuleStatusAt(std::string Name, bool Enabled, const TSchedule& Schedule,
                         system_clock::time_point Now, const ILocalTimeZone& Zone) {
    return {std::move(Name), Enabled, Schedule.IsOpen(Now, Zone), Schedule.NextChange(Now, Zone)};
}

std::string FormatRulesStatus(const std::vector<TRuleStatus>& Rules, system_clock::time_point Now,
                              const ILocalTimeZone& Zone) {
    if (Rules.size() == 1 && !Rules.front().NextChange)
        return {};
    std::string Watching;
    const TRuleStatus* Soonest = nullptr;
    for (const TRuleStatus& Rule : Rules) {
        if (!Rule.Enabled)
            continue;
        if (Rule.InSchedule)
            Watching += (Watching.empty() ? "" : ", ") + Rule.Name;
        if (Rule.NextChange && (!Soonest || Rule.NextChange->At < Soonest->NextChange->At))
            Soonest = &Rule;
    }
    std::string Text = Watching.empty() ? "No rule watching." : "Watching: " + Watching + ".";
    if (Soonest)
        Text += " \"" + Soonest->Name + "\" " + (Soonest->NextChange->Opens ? "starts " : "ends ") +
                WhenText(Soonest->NextChange->At, Now, Zone) + ".";
    return Text;
}

std::string FormatPauseStatus(system_clock::time_point End, system_clock::time_point Now,
                              const ILocalTimeZone& Zone) {
    const TClockText Clock = ClockText(End, Now, Zone);
    return "Matches paused until " + (Clock.OtherDay.empty() ? "" : Clock.OtherDay + " ") + Clock.Time + ".";
}
