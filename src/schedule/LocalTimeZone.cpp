#include "schedule/LocalTimeZone.h"

#include "platform/LocalTime.h"

#include <optional>

using namespace std::chrono;

seconds TSystemLocalTimeZone::UtcOffset(system_clock::time_point Time) const {
    const sys_seconds Utc = floor<seconds>(Time);
    const std::tm Local = ToLocalTime(Utc);
    const sys_days Day = year(Local.tm_year + 1900) / month(static_cast<unsigned>(Local.tm_mon + 1)) /
                         day(static_cast<unsigned>(Local.tm_mday));
    const sys_seconds AsIfUtc = Day + hours(Local.tm_hour) + minutes(Local.tm_min) + seconds(Local.tm_sec);
    return AsIfUtc - Utc;
}

local_seconds ToLocalSeconds(system_clock::time_point Time, const ILocalTimeZone& Zone) {
    const sys_seconds Utc = floor<seconds>(Time);
    return local_seconds(Utc.time_since_epoch() + Zone.UtcOffset(Utc));
}

system_clock::time_point FromLocalSeconds(local_seconds Local, const ILocalTimeZone& Zone) {
    const sys_seconds AsIfUtc(Local.time_since_epoch());
    // The offsets in force a day and a half either side cover any moment that can show Local.
    const seconds Before = Zone.UtcOffset(AsIfUtc - hours(36));
    const seconds After = Zone.UtcOffset(AsIfUtc + hours(36));
    std::optional<sys_seconds> First;
    for (const seconds Offset : {Before, After}) {
        const sys_seconds Candidate = AsIfUtc - Offset;
        if (Zone.UtcOffset(Candidate) == Offset && (!First || Candidate < *First))
            First = Candidate;
    }
    if (First)
        return *First;
    // Local falls in the hour the clock skips: find the moment the offset changes, to the second.
    sys_seconds Low = AsIfUtc - hours(36);  // the old offset
    sys_seconds High = AsIfUtc + hours(36); // the new one
    while (High - Low > seconds(1)) {
        const sys_seconds Middle = Low + (High - Low) / 2;
        (Zone.UtcOffset(Middle) == Before ? Low : High) = Middle;
    }
    return High;
}
