#include "schedule/ScheduleTracker.h"

using namespace std::chrono;

TScheduleTracker::TScheduleTracker(std::vector<TSchedule> Schedules, const ILocalTimeZone& Zone,
                                   system_clock::time_point Start)
    : Schedules(std::move(Schedules)), Zone(Zone), Now(Start) {
    for (const TSchedule& Schedule : this->Schedules)
        Open.push_back(Schedule.IsOpen(Start, Zone));
}

std::vector<TScheduleTracker::TChange> TScheduleTracker::Update(system_clock::time_point NewNow) {
    Now = NewNow;
    std::vector<TChange> Changes;
    for (std::size_t Rule = 0; Rule < Schedules.size(); ++Rule) {
        const bool IsOpenNow = Schedules[Rule].IsOpen(Now, Zone);
        if (IsOpenNow != Open[Rule])
            Changes.push_back({Rule, IsOpenNow});
        Open[Rule] = IsOpenNow;
    }
    return Changes;
}

std::optional<system_clock::time_point> TScheduleTracker::NextChange() const {
    std::optional<system_clock::time_point> Soonest;
    for (const TSchedule& Schedule : Schedules)
        if (const std::optional<TScheduleChange> Change = Schedule.NextChange(Now, Zone))
            if (!Soonest || Change->At < *Soonest)
                Soonest = Change->At;
    return Soonest;
}
