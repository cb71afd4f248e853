#pragma once

#include "schedule/LocalTimeZone.h"

#include <array>
#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// The days as a schedule's text names them, Monday first.
inline constexpr std::array<std::string_view, 7> WeekDayNames{"Mon", "Tue", "Wed", "Thu",
                                                              "Fri", "Sat", "Sun"};
inline constexpr std::array<std::string_view, 7> FullWeekDayNames{
    "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};

// A schedule's text cannot be used; what() says what is wrong with it, as a finished sentence.
class EScheduleError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Days of the week and a time of day from which to which: "Mon,Fri 20:00-23:30". A span whose end comes
// before its start crosses midnight and ends on the next day: the days name the day it starts.
struct TScheduleSpan {
    static constexpr int MinutesPerDay = 24 * 60;

    std::array<bool, 7> Days{}; // Monday first
    int FromMinute = 0;         // minutes since midnight, 0 to 1439
    int ToMinute = 0;           // 0 to 1440 (the end of the day), never FromMinute

    bool operator==(const TScheduleSpan&) const = default;
};

// When a schedule next opens or closes.
struct TScheduleChange {
    std::chrono::system_clock::time_point At;
    bool Opens = false;

    bool operator==(const TScheduleChange&) const = default;
};

// When a rule may act: always, or inside any of its spans, by the local clock on the wall. Across a
// daylight-saving change a span lasts as the clock shows it once: on the night the clock jumps forward
// a time it skips is the moment of the jump, and on the night it goes back the repeated hour counts on
// its first pass only.
class TSchedule {
public:
    // Always.
    TSchedule() = default;
    explicit TSchedule(std::vector<TScheduleSpan> Spans);

    // The text form, spans separated by ";": "Mon,Tue,Wed,Thu,Fri 20:00-23:30; Sat,Sun 10:00-02:00". Blank
    // text is always. Days may be short or full names in any case, and ranges ("Mon-Fri", "Fri-Mon" over
    // the weekend); blanks are read loosely; anything that is not understood raises EScheduleError,
    // naming what is wrong.
    static TSchedule Parse(std::string_view Text);
    // The text form Parse reads, days in week order; empty for always.
    std::string Format() const;

    bool IsAlways() const { return SpanList.empty(); }
    const std::vector<TScheduleSpan>& Spans() const { return SpanList; }

    bool IsOpen(std::chrono::system_clock::time_point At, const ILocalTimeZone& Zone) const;
    // The first moment after After at which IsOpen changes, within the next eight days; none for always
    // and for a schedule that never changes.
    std::optional<TScheduleChange> NextChange(std::chrono::system_clock::time_point After,
                                              const ILocalTimeZone& Zone) const;

    bool operator==(const TSchedule&) const = default;

private:
    std::vector<TScheduleSpan> SpanList;
};
