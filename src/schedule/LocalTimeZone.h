#pragma once

#include <chrono>

// The user's time zone as far as schedules need it: how far the local clock is ahead of UTC at a moment.
// Everything else (the wall-clock date and time of a moment, the moment a wall-clock time stands for) is
// worked out from that, so a test's zone is one small function and the real one one system call.
class ILocalTimeZone {
public:
    virtual ~ILocalTimeZone() = default;
    // Negative west of Greenwich; includes daylight-saving time when it is in force at Time.
    virtual std::chrono::seconds UtcOffset(std::chrono::system_clock::time_point Time) const = 0;
};

// The zone the system's local clock follows, as the platform converts it (see common/LocalTime.h).
class TSystemLocalTimeZone : public ILocalTimeZone {
public:
    std::chrono::seconds UtcOffset(std::chrono::system_clock::time_point Time) const override;
};

// The wall-clock time of Time in Zone, to the second.
std::chrono::local_seconds ToLocalSeconds(std::chrono::system_clock::time_point Time,
                                          const ILocalTimeZone& Zone);

// The first moment at which the wall clock of Zone shows Local or a later time: when the clock goes back and
// shows Local twice, its first pass; when the clock jumps forward over Local, the moment of the jump. Zones
// are taken to change their offset by less than a day, and at most once in three days.
std::chrono::system_clock::time_point FromLocalSeconds(std::chrono::local_seconds Local,
                                                       const ILocalTimeZone& Zone);
