#include "schedule/RulesStatus.h"
#include "support/schedule/FakeTimeZone.h"

#include <gtest/gtest.h>

namespace {

using std::chrono::system_clock;

TEST(RulesStatus, CountsTheRulesWatchingAndNamesTheNextChange) {
    const system_clock::time_point Now = LocalMoment(12, 14, 12, 0); // a Monday
    const TScheduleChange StartsAt20{LocalMoment(12, 14, 20, 0), true};
    const TScheduleChange EndsAt13{LocalMoment(12, 14, 13, 0), false};
    const TScheduleChange StartsSaturday{LocalMoment(12, 19, 10, 0), true};
    struct TCase {
        std::vector<TRuleStatus> Rules;
        const char* Text;
    };
    const TCase Cases[] = {
        // One rule without a schedule says nothing, as watching always did.
        {{{"Main window", true, true, std::nullopt}}, ""},
        {{{"Main window", true, false, StartsAt20}}, "No rule watching. \"Main window\" starts at 20:00."},
        {{{"Main window", true, true, std::nullopt},
          {"Evening", true, false, StartsAt20},
          {"Lunch", true, true, EndsAt13}},
         "Watching: Main window, Lunch. \"Lunch\" ends at 13:00."},
        {{{"Main window", true, true, std::nullopt},
          {"Evening", true, false, StartsAt20},
          {"Off", false, true, std::nullopt}},
         "Watching: Main window. \"Evening\" starts at 20:00."},
        // A rule switched off neither watches nor announces its schedule.
        {{{"Main window", true, true, std::nullopt}, {"Off", false, false, StartsAt20}},
         "Watching: Main window."},
        {{{"Main window", true, true, std::nullopt}, {"Weekend", true, false, StartsSaturday}},
         "Watching: Main window. \"Weekend\" starts on Sat at 10:00."},
    };
    const TFakeTimeZone Zone;
    for (const TCase& Case : Cases)
        EXPECT_EQ(FormatRulesStatus(Case.Rules, Now, Zone), Case.Text) << Case.Text;
}

TEST(RulesStatus, SaysUntilWhenMatchesArePaused) {
    const TFakeTimeZone Zone;
    const system_clock::time_point Now = LocalMoment(12, 14, 12, 0); // a Monday
    EXPECT_EQ(FormatPauseStatus(LocalMoment(12, 14, 12, 15), Now, Zone), "Matches paused until 12:15.");
    EXPECT_EQ(FormatPauseStatus(LocalMoment(12, 15, 0, 5), Now, Zone), "Matches paused until Tue 00:05.");
}

TEST(RulesStatus, TakesARulesStateFromItsSchedule) {
    const TFakeTimeZone Zone;
    const TRuleStatus Status =
        RuleStatusAt("Evening", true, TSchedule::Parse("Mon 20:00-23:30"), LocalMoment(12, 14, 21, 0), Zone);
    EXPECT_TRUE(Status.InSchedule);
    ASSERT_TRUE(Status.NextChange);
    EXPECT_EQ(Status.NextChange->At, LocalMoment(12, 14, 23, 30));
    EXPECT_FALSE(Status.NextChange->Opens);
}

} // namespace
