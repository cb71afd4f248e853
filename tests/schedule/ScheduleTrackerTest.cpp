#include "schedule/ScheduleTracker.h"
#include "support/schedule/FakeTimeZone.h"

#include <gtest/gtest.h>

namespace {

using std::chrono::system_clock;

system_clock::time_point Dec(int Day, int Hour, int Minute) {
    return LocalMoment(12, Day, Hour, Minute); // 14 December 2026 is a Monday
}

TEST(ScheduleTracker, ReportsEachOpeningAndClosingOnceAndWhenTheNextComes) {
    const TFakeTimeZone Zone;
    TScheduleTracker Tracker(
        {TSchedule(), TSchedule::Parse("Mon 20:00-23:30"), TSchedule::Parse("Mon 21:00-22:00")}, Zone,
        Dec(14, 12, 0));
    EXPECT_TRUE(Tracker.IsOpen(0));
    EXPECT_FALSE(Tracker.IsOpen(1));
    EXPECT_EQ(Tracker.NextChange(), Dec(14, 20, 0));

    using TChanges = std::vector<TScheduleTracker::TChange>;
    EXPECT_EQ(Tracker.Update(Dec(14, 19, 0)), TChanges{});
    EXPECT_EQ(Tracker.Update(Dec(14, 20, 0)), (TChanges{{1, true}}));
    EXPECT_EQ(Tracker.Update(Dec(14, 20, 30)), TChanges{});
    EXPECT_EQ(Tracker.NextChange(), Dec(14, 21, 0));
    // A late look sees the end of one and misses the whole of another.
    EXPECT_EQ(Tracker.Update(Dec(14, 23, 45)), (TChanges{{1, false}}));
    EXPECT_FALSE(Tracker.IsOpen(1));
    EXPECT_EQ(Tracker.NextChange(), Dec(21, 20, 0));
}

} // namespace
