#include "schedule/RuleSchedules.h"

#include "schedule/RulesStatus.h"

#include <utility>

TRuleSchedules::TRuleSchedules(std::vector<TEntry> Rules, std::unique_ptr<ILocalTimeZone> Zone,
                               std::chrono::system_clock::time_point Start)
    : Rules(std::move(Rules)), Zone(std::move(Zone)), Tracker(SchedulesOf(this->Rules), *this->Zone, Start) {}

std::vector<TSchedule> TRuleSchedules::SchedulesOf(const std::vector<TEntry>& Rules) {
    std::vector<TSchedule> Schedules;
    for (const TEntry& Rule : Rules)
        Schedules.push_back(Rule.Schedule);
    return Schedules;
}

bool TRuleSchedules::IsOpen(std::size_t Rule, std::chrono::system_clock::time_point Now) const {
    return Rules.at(Rule).Schedule.IsOpen(Now, *Zone);
}

std::vector<std::string> TRuleSchedules::Update(std::chrono::system_clock::time_point Now) {
    std::vector<std::string> Lines;
    for (const TScheduleTracker::TChange& Change : Tracker.Update(Now)) {
        const TEntry& Rule = Rules[Change.Rule];
        // A rule switched off watches at no time: its schedule is nothing to tell.
        if (!Rule.Enabled)
            continue;
        Lines.push_back("Rule \"" + Rule.Name + "\": its schedule " +
                        (Change.Opened ? "opened; watching for it." : "closed; not watching for it."));
    }
    return Lines;
}

std::string TRuleSchedules::Status(std::chrono::system_clock::time_point Now) const {
    std::vector<TRuleStatus> Statuses;
    for (const TEntry& Rule : Rules)
        Statuses.push_back(RuleStatusAt(Rule.Name, Rule.Enabled, Rule.Schedule, Now, *Zone));
    return FormatRulesStatus(Statuses, Now, *Zone);
}
