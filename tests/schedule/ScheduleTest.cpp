#include "schedule/Schedule.h"
#include "support/ErrorOf.h"
#include "support/schedule/FakeTimeZone.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace {

using std::chrono::system_clock;

// 14 December 2026 is a Monday; the fake zone is one hour ahead of UTC then.
system_clock::time_point Dec(int Day, int Hour, int Minute) {
    return LocalMoment(12, Day, Hour, Minute);
}

TEST(Schedule, ReadsAndWritesItsText) {
    struct TCase {
        const char* Text;
        const char* Formatted;
    };
    const TCase Cases[] = {
        {"", ""},
        {"  ; ", ""},
        {"Mon,Tue,Wed,Thu,Fri 20:00-23:30; Sat,Sun 10:00-02:00",
         "Mon,Tue,Wed,Thu,Fri 20:00-23:30; Sat,Sun 10:00-02:00"},
        // Loosely typed: day case, order, repeats, blanks, one-digit hours, a trailing ";".
        {" sun , MON,mon 8:05 - 9:00 ;", "Mon,Sun 08:05-09:00"},
        {"Fri 22:00-24:00;Sat 00:00-01:00", "Fri 22:00-24:00; Sat 00:00-01:00"},
        // Ranges of days, one that wraps over the weekend, and full names.
        {"Mon-Fri 9:00-17:00", "Mon,Tue,Wed,Thu,Fri 09:00-17:00"},
        {"fri - MON 22:00-02:00; Wed-Wed 10:00-11:00", "Mon,Fri,Sat,Sun 22:00-02:00; Wed 10:00-11:00"},
        {"Saturday, SUNDAY 10:00-12:00; monday-Tue 08:00-09:00", "Sat,Sun 10:00-12:00; Mon,Tue 08:00-09:00"},
    };
    for (const TCase& Case : Cases) {
        const TSchedule Schedule = TSchedule::Parse(Case.Text);
        EXPECT_EQ(Schedule.Format(), Case.Formatted) << Case.Text;
        EXPECT_EQ(TSchedule::Parse(Schedule.Format()), Schedule) << Case.Text;
    }
    EXPECT_TRUE(TSchedule::Parse(" ").IsAlways());
}

TEST(Schedule, NamesWhatIsWrongWithItsText) {
    struct TCase {
        const char* Text;
        const char* Error;
    };
    const TCase Cases[] = {
        {"Mon 10:00-10:00", "The span \"Mon 10:00-10:00\" starts and ends at the same time; a span needs two "
                            "different times."},
        {"Mon 00:00-24:00; Tue 00:00-00:00",
         "The span \"Tue 00:00-00:00\" starts and ends at the same time; a span needs two different times."},
        {"Mon,Tues 10:00-11:00",
         "The span \"Mon,Tues 10:00-11:00\" names \"Tues\", which is not a day; the days are Mon, Tue, Wed, "
         "Thu, Fri, Sat and Sun (or Monday to Sunday), and Mon-Fri names the days from one to the other."},
        {"Mon- 10:00-11:00", "The span \"Mon- 10:00-11:00\" has a day missing in a range of days."},
        {"Mon 10:00-12:00, Tue 14:00-16:00",
         "The span \"Mon 10:00-12:00, Tue 14:00-16:00\" goes on after a comma; separate spans with ';', like "
         "\"Mon 10:00-12:00; Tue 14:00-16:00\"."},
        {"Mon,,Tue 10:00-11:00", "The span \"Mon,,Tue 10:00-11:00\" has a day missing between commas."},
        {"Mon 25:00-11:00",
         "The span \"Mon 25:00-11:00\" starts at \"25:00\", which is not a time of day from 00:00 to 23:59."},
        {"Mon 24:00-11:00",
         "The span \"Mon 24:00-11:00\" starts at \"24:00\", which is not a time of day from 00:00 to 23:59."},
        {"Mon 10:00-11:60",
         "The span \"Mon 10:00-11:60\" ends at \"11:60\", which is not a time of day from 00:00 to 24:00."},
        {"Mon 10:00-1130",
         "The span \"Mon 10:00-1130\" ends at \"1130\", which is not a time of day from 00:00 to 24:00."},
        {"Mon 10:00", "The span \"Mon 10:00\" needs the time it starts and the time it ends, like "
                      "\"20:00-23:30\"."},
        {"Mon",
         "The span \"Mon\" has no times; write a span as days and times, like \"Mon,Tue 20:00-23:30\"."},
        {"10:00-11:00", "The span \"10:00-11:00\" names no day; write the days before the times, like "
                        "\"Mon,Tue 20:00-23:30\"."},
    };
    for (const TCase& Case : Cases)
        EXPECT_EQ(ErrorOf([&] { TSchedule::Parse(Case.Text); }), Case.Error) << Case.Text;
}

TEST(Schedule, IsOpenInsideItsSpansByTheLocalClock) {
    struct TCase {
        const char* Schedule;
        system_clock::time_point At;
        bool Open;
    };
    const char* const Evenings = "Mon,Tue,Wed,Thu,Fri 20:00-23:30; Sat,Sun 10:00-02:00";
    const TCase Cases[] = {
        {"", Dec(14, 3, 0), true},
        {"Mon 20:00-23:30", Dec(14, 19, 59), false},
        {"Mon 20:00-23:30", Dec(14, 20, 0), true},
        {"Mon 20:00-23:30", Dec(14, 23, 29), true},
        {"Mon 20:00-23:30", Dec(14, 23, 30), false},
        {"Mon 20:00-23:30", Dec(15, 21, 0), false}, // Tuesday
        {"Mon 22:00-24:00", Dec(14, 23, 59), true},
        {"Mon 22:00-24:00", Dec(15, 0, 0), false},
        // Across midnight the span belongs to the day it starts.
        {"Sat,Sun 10:00-02:00", Dec(19, 10, 0), true},
        {"Sat,Sun 10:00-02:00", Dec(20, 1, 59), true},
        {"Sat,Sun 10:00-02:00", Dec(20, 2, 0), false},
        {"Sat,Sun 10:00-02:00", Dec(21, 1, 0), true},  // Monday, from Sunday
        {"Sat,Sun 10:00-02:00", Dec(19, 1, 0), false}, // Saturday, but Friday has no span
        {Evenings, Dec(18, 21, 0), true},
        {Evenings, Dec(19, 1, 0), false},
        {Evenings, Dec(19, 11, 0), true},
        {Evenings, Dec(19, 21, 0), true},
        // The clock jumps from 02:00 to 03:00: the span ends at the jump, or begins there.
        {"Sun 01:30-02:30", LocalMoment(3, 29, 1, 29), false},
        {"Sun 01:30-02:30", LocalMoment(3, 29, 1, 59), true},
        {"Sun 01:30-02:30", LocalMoment(3, 29, 3, 0, 2), false},
        {"Sun 02:15-04:00", LocalMoment(3, 29, 1, 59), false},
        {"Sun 02:15-04:00", LocalMoment(3, 29, 3, 0, 2), true},
        {"Sun 02:15-02:45", LocalMoment(3, 29, 3, 0, 2), false},
        {"Sat 23:00-02:30", LocalMoment(3, 29, 1, 59), true},
        {"Sat 23:00-02:30", LocalMoment(3, 29, 3, 0, 2), false},
        // The clock goes back from 03:00 to 02:00: the repeated hour counts once, on its first pass.
        {"Sun 02:15-02:45", LocalMoment(10, 25, 2, 20, 2), true},
        {"Sun 02:15-02:45", LocalMoment(10, 25, 2, 20, 1), false},
        {"Sat 23:00-02:30", LocalMoment(10, 25, 2, 29, 2), true},
        {"Sat 23:00-02:30", LocalMoment(10, 25, 2, 10, 1), false},
        {"Sun 01:00-04:00", LocalMoment(10, 25, 2, 10, 1), true},
    };
    const TFakeTimeZone Zone;
    for (const TCase& Case : Cases)
        EXPECT_EQ(TSchedule::Parse(Case.Schedule).IsOpen(Case.At, Zone), Case.Open)
            << Case.Schedule << " at " << Case.At.time_since_epoch().count();
}

TEST(Schedule, TellsWhenItNextOpensOrCloses) {
    struct TCase {
        const char* Schedule;
        system_clock::time_point After;
        std::optional<TScheduleChange> Change;
    };
    const char* const Weekdays = "Mon,Tue,Wed,Thu,Fri 20:00-23:30";
    const TCase Cases[] = {
        {"", Dec(14, 12, 0), std::nullopt},
        {Weekdays, Dec(14, 12, 0), TScheduleChange{Dec(14, 20, 0), true}},
        {Weekdays, Dec(14, 20, 0), TScheduleChange{Dec(14, 23, 30), false}},
        {Weekdays, Dec(18, 23, 30), TScheduleChange{Dec(21, 20, 0), true}}, // over the weekend
        {"Sat,Sun 10:00-02:00", Dec(20, 1, 0), TScheduleChange{Dec(20, 2, 0), false}},
        // Spans that overlap or meet close where the last of them ends.
        {"Mon 10:00-12:00; Mon 11:00-13:00", Dec(14, 10, 30), TScheduleChange{Dec(14, 13, 0), false}},
        {"Mon 22:00-24:00; Tue 00:00-01:00", Dec(14, 23, 0), TScheduleChange{Dec(15, 1, 0), false}},
        {"Mon,Tue,Wed,Thu,Fri,Sat,Sun 00:00-24:00", Dec(14, 12, 0), std::nullopt},
        {"Sun 01:30-02:30", LocalMoment(3, 29, 1, 40), TScheduleChange{LocalMoment(3, 29, 3, 0, 2), false}},
        // Not again on the repeated hour, but a week later.
        {"Sun 02:15-02:45", LocalMoment(10, 25, 2, 50, 2), TScheduleChange{LocalMoment(11, 1, 2, 15), true}},
    };
    const TFakeTimeZone Zone;
    for (const TCase& Case : Cases) {
        const std::optional<TScheduleChange> Change =
            TSchedule::Parse(Case.Schedule).NextChange(Case.After, Zone);
        EXPECT_EQ(Change.has_value(), Case.Change.has_value()) << Case.Schedule;
        if (Change && Case.Change) {
            EXPECT_EQ(Change->At, Case.Change->At) << Case.Schedule;
            EXPECT_EQ(Change->Opens, Case.Change->Opens) << Case.Schedule;
        }
    }
}

#ifndef _WIN32
// The system's zone through the platform's conversion, on both sides of a change of its offset.
TEST(Schedule, TheSystemZoneFollowsTheLocalClock) {
    const char* const Old = std::getenv("TZ");
    const std::string Saved = Old ? Old : "";
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    tzset();
    const TSystemLocalTimeZone Zone;
    EXPECT_EQ(Zone.UtcOffset(Dec(14, 12, 0)), std::chrono::hours(1));
    EXPECT_EQ(Zone.UtcOffset(LocalMoment(7, 1, 12, 0, 2)), std::chrono::hours(2));
    EXPECT_TRUE(TSchedule::Parse("Sun 02:15-02:45").IsOpen(LocalMoment(10, 25, 2, 20, 2), Zone));
    EXPECT_FALSE(TSchedule::Parse("Sun 02:15-02:45").IsOpen(LocalMoment(10, 25, 2, 20, 1), Zone));
    if (Old)
        setenv("TZ", Saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}
#endif

} // namespace
