// The guard rails against a fake clock: each case is a series of matches at given times, with what each
// must answer.
#include "watch/GuardRails.h"

#include <gmock/gmock.h>

#include <cctype>
#include <chrono>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using testing::HasSubstr;

namespace {

using TTime = std::chrono::system_clock::time_point;

// An arbitrary start, far enough from 1970 that "a day ago" is still a positive time.
const TTime Start = TTime{
    std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::seconds(1'800'000'000))};

struct TFakeClock {
    TTime Now = Start;
    TGuardRails::TClock Function() {
        return [this] { return Now; };
    }
};

// One match: its time after Start, and the intensity it must send (0: skipped).
struct TStep {
    std::chrono::seconds At;
    std::int32_t Sends;
};

struct TCase {
    const char* Name;
    TGuardRailOptions Options;
    std::int32_t Chosen;
    std::vector<TStep> Steps;
};

TGuardRailOptions Cooldown(int Seconds) {
    TGuardRailOptions Options;
    Options.CooldownSeconds = Seconds;
    return Options;
}
TGuardRailOptions Caps(int Hourly, int Daily) {
    TGuardRailOptions Options;
    Options.HourlyCap = Hourly;
    Options.DailyCap = Daily;
    return Options;
}
TGuardRailOptions Ramp(int Minutes, int Step, int RampCeiling, int Ceiling = 100) {
    TGuardRailOptions Options;
    Options.Ramp = true;
    Options.RampMinutes = Minutes;
    Options.RampStep = Step;
    Options.RampCeiling = RampCeiling;
    Options.Ceiling = Ceiling;
    return Options;
}
TGuardRailOptions Ceiling(int Percent) {
    TGuardRailOptions Options;
    Options.Ceiling = Percent;
    return Options;
}

const TCase Cases[] = {
    {"all options off send every match as chosen", {}, 70, {{0s, 70}, {0s, 70}, {1s, 70}, {100000s, 70}}},
    {"ramp values without the ramp turned on change nothing",
     [] {
         TGuardRailOptions Options = Ramp(5, 10, 100);
         Options.Ramp = false;
         return Options;
     }(),
     50,
     {{0s, 50}, {10s, 50}}},
    {"cooldown holds back until its last second, exactly then it sends",
     Cooldown(30),
     70,
     {{0s, 70}, {1s, 0}, {29s, 0}, {30s, 70}, {59s, 0}, {60s, 70}}},
    {"a skipped match does not restart the cooldown", Cooldown(10), 70, {{0s, 70}, {9s, 0}, {10s, 70}}},
    {"hourly cap slides: a slot frees an hour after the oldest",
     Caps(2, 0),
     70,
     {{0s, 70}, {600s, 70}, {601s, 0}, {3599s, 0}, {3600s, 70}, {3601s, 0}, {4200s, 70}}},
    {"daily cap counts a whole day",
     Caps(0, 3),
     70,
     {{0s, 70}, {7200s, 70}, {14400s, 70}, {80000s, 0}, {86399s, 0}, {86400s, 70}, {86401s, 0}}},
    {"both caps: the tighter one wins",
     Caps(1, 2),
     70,
     {{0s, 70}, {10s, 0}, {3600s, 70}, {7200s, 0}, {86400s, 70}}},
    {"ceiling holds the chosen intensity down", Ceiling(40), 70, {{0s, 40}, {1s, 40}}},
    {"ceiling above the chosen intensity changes nothing", Ceiling(80), 70, {{0s, 70}}},
    {"ramp steps up within its minutes and stops at its ceiling",
     Ramp(5, 10, 95),
     70,
     {{0s, 70}, {60s, 80}, {120s, 90}, {180s, 95}, {240s, 95}}},
    {"ramp starts again after its minutes without a stimulus",
     Ramp(5, 10, 100),
     50,
     {{0s, 50}, {300s, 60}, {601s, 50}, {602s, 60}}},
    {"ramp is held down by the overall ceiling, but keeps climbing under it",
     Ramp(5, 10, 100, 65),
     50,
     {{0s, 50}, {10s, 60}, {20s, 65}, {30s, 65}, {1000s, 50}}},
    {"a ramp ceiling below the chosen intensity never lowers it", Ramp(5, 10, 30), 50, {{0s, 50}, {10s, 50}}},
    {"cooldown skips do not count as ramp steps",
     [] {
         TGuardRailOptions Options = Ramp(5, 10, 100);
         Options.CooldownSeconds = 60;
         return Options;
     }(),
     50,
     {{0s, 50}, {30s, 0}, {60s, 60}, {61s, 0}, {120s, 70}}},
};

class GuardRailsCaseTest : public testing::TestWithParam<TCase> {};

TEST_P(GuardRailsCaseTest, AnswersEachMatch) {
    const TCase& Case = GetParam();
    TFakeClock Clock;
    TGuardRails Rails(Case.Options, Clock.Function());
    for (std::size_t Index = 0; Index < Case.Steps.size(); ++Index) {
        const TStep& Step = Case.Steps[Index];
        Clock.Now = Start + Step.At;
        const TGuardVerdict Verdict = Rails.Match(Case.Chosen);
        SCOPED_TRACE("match " + std::to_string(Index) + " at " + std::to_string(Step.At.count()) + " s");
        EXPECT_EQ(Verdict.Send, Step.Sends != 0);
        if (Step.Sends != 0)
            EXPECT_EQ(Verdict.Intensity, Step.Sends);
        else
            EXPECT_THAT(Verdict.Note, HasSubstr("Skipped a match"));
    }
}

INSTANTIATE_TEST_SUITE_P(Rules, GuardRailsCaseTest, testing::ValuesIn(Cases), [](const auto& Info) {
    std::string Name;
    for (const char* Letter = Info.param.Name; *Letter; ++Letter)
        Name += std::isalnum(static_cast<unsigned char>(*Letter)) ? *Letter : '_';
    return Name;
});

TEST(GuardRailsTest, WithEverythingOffNothingIsNoted) {
    TFakeClock Clock;
    TGuardRails Rails({}, Clock.Function());
    for (int Index = 0; Index < 50; ++Index) {
        const TGuardVerdict Verdict = Rails.Match(100);
        EXPECT_TRUE(Verdict.Send);
        EXPECT_EQ(Verdict.Intensity, 100);
        EXPECT_EQ(Verdict.Note, "");
        EXPECT_EQ(Verdict.IntensityNote, "");
    }
}

TEST(GuardRailsTest, LinesSayHowLongIsLeftAndWhatWasSent) {
    TFakeClock Clock;
    TGuardRailOptions Options = Ramp(5, 10, 100, 75);
    Options.CooldownSeconds = 90;
    Options.HourlyCap = 3;
    TGuardRails Rails(Options, Clock.Function());

    EXPECT_EQ(Rails.Match(70).IntensityNote, "");
    Clock.Now += 30s;
    EXPECT_EQ(Rails.Match(70).Note, "Skipped a match: the cooldown has 1 min left.");
    Clock.Now += 59500ms;
    EXPECT_EQ(Rails.Match(70).Note, "Skipped a match: the cooldown has 1 s left.");
    Clock.Now += 500ms;
    const TGuardVerdict Ramped = Rails.Match(70);
    EXPECT_EQ(Ramped.Intensity, 75);
    EXPECT_EQ(Ramped.IntensityNote, " (ramped up from 70, held to the ceiling of 75)");
    Clock.Now += 300s;
    const TGuardVerdict Third = Rails.Match(70);
    EXPECT_TRUE(Third.Send);
    EXPECT_EQ(Third.Note,
              "The hourly cap of 3 stimuli is reached: further matches are skipped until a slot frees.");
    Clock.Now += 300s;
    EXPECT_EQ(Rails.Match(70).Note,
              "Skipped a match: the hourly cap of 3 stimuli is reached; the next is allowed in 49 min.");

    TGuardRails CeilingOnly(Ceiling(40), Clock.Function());
    EXPECT_EQ(CeilingOnly.Match(70).IntensityNote, " (chosen 70, held to the ceiling of 40)");
}

TEST(GuardRailsTest, CapsHoldAcrossARestart) {
    TFakeClock Clock;
    TGuardRails First(Caps(2, 3), Clock.Function());
    EXPECT_TRUE(First.Match(70).Send);
    Clock.Now += 3000s;
    EXPECT_TRUE(First.Match(70).Send);
    const std::vector<std::int64_t> Kept = First.RecentSends();
    ASSERT_EQ(Kept.size(), 2U);

    // The next run, a minute later: the hourly cap is still full.
    Clock.Now += 60s;
    TGuardRails Second(Caps(2, 3), Clock.Function());
    Second.SetRecentSends(Kept);
    EXPECT_FALSE(Second.Match(70).Send);
    Clock.Now = Start + 3600s;
    EXPECT_TRUE(Second.Match(70).Send);
    Clock.Now += 3600s;
    EXPECT_FALSE(Second.Match(70).Send) << "the daily cap of 3 is full";

    // Times that cannot be right are dropped rather than holding the user back: from the future, out of
    // order, older than a day.
    TGuardRails Third(Caps(1, 0), Clock.Function());
    const std::int64_t Now =
        std::chrono::duration_cast<std::chrono::seconds>(Clock.Now.time_since_epoch()).count();
    Third.SetRecentSends({Now - 90000, Now + 10});
    EXPECT_TRUE(Third.RecentSends().empty());
    EXPECT_TRUE(Third.Match(70).Send);
}

TEST(GuardRailsTest, PauseSwallowsMatchesAndCountsThemWhenItEnds) {
    TFakeClock Clock;
    TGuardRails Rails(Cooldown(5), Clock.Function());
    EXPECT_EQ(Rails.Resume(), std::nullopt) << "no pause, nothing to end";

    Rails.Pause(Clock.Now + 15min);
    EXPECT_TRUE(Rails.Paused());
    for (int Index = 0; Index < 3; ++Index) {
        Clock.Now += 1min;
        const TGuardVerdict Verdict = Rails.Match(70);
        EXPECT_FALSE(Verdict.Send);
        EXPECT_EQ(Verdict.Note, "") << "swallowed matches are told when the pause ends, in one line";
    }
    EXPECT_EQ(Rails.EndPauseIfDue(), std::nullopt);
    Clock.Now = Start + 15min;
    EXPECT_EQ(Rails.EndPauseIfDue(), "The pause is over; it skipped 3 matches.");
    EXPECT_FALSE(Rails.Paused());
    EXPECT_TRUE(Rails.Match(70).Send) << "swallowed matches do not start the cooldown";

    Rails.Pause(Clock.Now + 15min);
    EXPECT_EQ(Rails.Resume(), "The pause is over; no match came during it.");
    Clock.Now += 5s;
    EXPECT_TRUE(Rails.Match(70).Send);
}

} // namespace
