#pragma once

#include "schedule/LocalTimeZone.h"

#include <chrono>

// A zone one hour ahead of UTC that keeps daylight-saving time two hours ahead from 29 March 2026, when at
// 02:00 the clock jumps to 03:00, to 25 October 2026, when at 03:00 it goes back to 02:00.
class TFakeTimeZone : public ILocalTimeZone {
public:
    static constexpr std::chrono::sys_seconds ForwardAt =
        std::chrono::sys_days(std::chrono::year(2026) / 3 / 29) + std::chrono::hours(1);
    static constexpr std::chrono::sys_seconds BackAt =
        std::chrono::sys_days(std::chrono::year(2026) / 10 / 25) + std::chrono::hours(1);

    std::chrono::seconds UtcOffset(std::chrono::system_clock::time_point Time) const override {
        return std::chrono::hours(Time >= ForwardAt && Time < BackAt ? 2 : 1);
    }
};

// The moment the fake zone's clock shows Hour:Minute on the day, while it is OffsetHours ahead of UTC: the
// offset tells the two passes of the hour the clock repeats apart.
inline std::chrono::system_clock::time_point LocalMoment(int Month, int Day, int Hour, int Minute,
                                                         int OffsetHours = 1) {
    using namespace std::chrono;
    return sys_days(year(2026) / Month / Day) + hours(Hour - OffsetHours) + minutes(Minute);
}
