// The guard rails against fake steady and wall clocks: each case is a series of matches at given times,
// with what each must answer.
#include "engine/GuardRails.h"
#include "engine/EngineText.h"

#include <gmock/gmock.h>

#include <cctype>
#include <chrono>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using testing::HasSubstr;

namespace {

// The log's sentences the engine makes of a verdict.
std::string NoteOf(const TGuardVerdict& Verdict) {
    if (Verdict.Skipped)
        return SkipLine(*Verdict.Skipped);
    if (Verdict.CapReached)
        return CapReachedLine(*Verdict.CapReached);
    return {};
}
std::string IntensityNoteOf(const TGuardVerdict& Verdict, std::int32_t Chosen) {
    return IntensityNote({Chosen, Verdict.Intensity, Verdict.RampedUp, Verdict.HeldToCeiling, std::nullopt});
}
std::optional<std::string> PauseNoteOf(std::optional<int> Swallowed) {
    if (!Swallowed)
        return std::nullopt;
    return PauseOverLine(*Swallowed);
}

using TSteadyTime = TGuardRails::TSteadyTime;
using TWallTime = TGuardRails::TWallTime;

// An arbitrary start on the wall clock (2027), far enough from 1970 that "a day ago" is still a positive
// time. The steady clock starts near its own zero, as after a boot.
const TWallTime Start =
    TWallTime{std::chrono::duration_cast<TWallTime::duration>(std::chrono::seconds(1'800'000'000))};
const TSteadyTime SteadyStart = TSteadyTime{} + 10s;

// Both clocks; Advance moves them together, as time passing does. The wall clock can also be set apart.
struct TFakeClocks {
    TSteadyTime Steady = SteadyStart;
    TWallTime Wall = Start;

    void Advance(std::chrono::steady_clock::duration By) {
        Steady += By;
        Wall += std::chrono::duration_cast<TWallTime::duration>(By);
    }
    TGuardRails Rails(const TGuardRailOptions& Options) {
        return TGuardRails(
            Options, [this] { return Steady; }, [this] { return Wall; });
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

void PrintTo(const TCase& Case, std::ostream* Out) {
    *Out << Case.Name;
}

class GuardRailsCaseTest : public testing::TestWithParam<TCase> {};

TEST_P(GuardRailsCaseTest, AnswersEachMatch) {
    const TCase& Case = GetParam();
    TFakeClocks Clocks;
    TGuardRails Rails = Clocks.Rails(Case.Options);
    for (std::size_t Index = 0; Index < Case.Steps.size(); ++Index) {
        const TStep& Step = Case.Steps[Index];
        Clocks.Steady = SteadyStart + Step.At;
        Clocks.Wall = Start + Step.At;
        const TGuardVerdict Verdict = Rails.Match(Case.Chosen);
        SCOPED_TRACE("match " + std::to_string(Index) + " at " + std::to_string(Step.At.count()) + " s");
        EXPECT_EQ(Verdict.Send, Step.Sends != 0);
        if (Step.Sends != 0)
            EXPECT_EQ(Verdict.Intensity, Step.Sends);
        else
            EXPECT_THAT(NoteOf(Verdict), HasSubstr("Skipped a match"));
    }
}

// Cases are printed by their names in failures.
template <typename TAnyCase> void PrintTo(const TAnyCase& Case, std::ostream* Out) {
    *Out << Case.Name;
}

std::string CaseName(const char* Text) {
    std::string Name;
    for (const char* Letter = Text; *Letter; ++Letter)
        Name += std::isalnum(static_cast<unsigned char>(*Letter)) ? *Letter : '_';
    return Name;
}

INSTANTIATE_TEST_SUITE_P(Rules, GuardRailsCaseTest, testing::ValuesIn(Cases),
                         [](const auto& Info) { return CaseName(Info.param.Name); });

TEST(GuardRailsTest, WithEverythingOffNothingIsNoted) {
    TFakeClocks Clocks;
    TGuardRails Rails = Clocks.Rails({});
    for (int Index = 0; Index < 50; ++Index) {
        const TGuardVerdict Verdict = Rails.Match(100);
        EXPECT_TRUE(Verdict.Send);
        EXPECT_EQ(Verdict.Intensity, 100);
        EXPECT_EQ(NoteOf(Verdict), "");
        EXPECT_EQ(IntensityNoteOf(Verdict, 100), "");
    }
}

TEST(GuardRailsTest, LinesSayHowLongIsLeftAndWhatWasSent) {
    TFakeClocks Clocks;
    TGuardRailOptions Options = Ramp(5, 10, 100, 75);
    Options.CooldownSeconds = 90;
    Options.HourlyCap = 3;
    TGuardRails Rails = Clocks.Rails(Options);

    EXPECT_EQ(IntensityNoteOf(Rails.Match(70), 70), "");
    Clocks.Advance(30s);
    EXPECT_EQ(NoteOf(Rails.Match(70)), "Skipped a match: the cooldown has 1 min left.");
    Clocks.Advance(59500ms);
    EXPECT_EQ(NoteOf(Rails.Match(70)), "Skipped a match: the cooldown has 1 s left.");
    Clocks.Advance(500ms);
    const TGuardVerdict Ramped = Rails.Match(70);
    EXPECT_EQ(Ramped.Intensity, 75);
    EXPECT_EQ(IntensityNoteOf(Ramped, 70), " (ramped up from 70, held to the ceiling of 75)");
    EXPECT_TRUE(Ramped.RampedUp);
    Clocks.Advance(300s);
    const TGuardVerdict Third = Rails.Match(70);
    EXPECT_TRUE(Third.Send);
    EXPECT_EQ(
        NoteOf(Third),
        "The hourly cap of 3 answered matches is reached: further matches are skipped until a slot frees.");
    Clocks.Advance(300s);
    EXPECT_EQ(
        NoteOf(Rails.Match(70)),
        "Skipped a match: the hourly cap of 3 answered matches is reached; the next is allowed in 49 min.");
    // The time left is the steady clock's, whatever the wall clock says.
    Clocks.Wall -= 5h;
    EXPECT_EQ(
        NoteOf(Rails.Match(70)),
        "Skipped a match: the hourly cap of 3 answered matches is reached; the next is allowed in 49 min.");

    TGuardRails CeilingOnly = Clocks.Rails(Ceiling(40));
    const TGuardVerdict HeldDown = CeilingOnly.Match(70);
    EXPECT_EQ(IntensityNoteOf(HeldDown, 70), " (chosen 70, held to the ceiling of 40)");
    EXPECT_FALSE(HeldDown.RampedUp);
}

// What happens at a step of a run: a match, the pause of 15 minutes begun, or the program ended (keeping
// its times as the settings file does) and started again, after a reboot that restarted the steady clock.
enum TEvent { evMatch, evPause, evQuit, evStart };

struct TClockStep {
    std::chrono::seconds At;         // time gone by since the case began
    std::chrono::seconds WallOffset; // how far the wall clock is off then
    TEvent Event;
    std::int32_t Sends = 0; // for a match: the intensity it must send, 0 when skipped
};

struct TClockCase {
    const char* Name;
    TGuardRailOptions Options;
    std::int32_t Chosen;
    std::vector<TClockStep> Steps;
};

constexpr auto Hour = 3600s;

const TClockCase ClockCases[] = {
    {"cooldown ends no earlier when the clock goes forward",
     Cooldown(600),
     70,
     {{0s, 0s, evMatch, 70}, {10s, Hour, evMatch}, {599s, Hour, evMatch}, {600s, Hour, evMatch, 70}}},
    {"cooldown holds no longer when the clock goes back",
     Cooldown(600),
     70,
     {{0s, 0s, evMatch, 70}, {10s, -Hour, evMatch}, {600s, -Hour, evMatch, 70}}},
    {"hourly cap frees no earlier when the clock goes forward",
     Caps(2, 0),
     70,
     {{0s, 0s, evMatch, 70},
      {60s, 0s, evMatch, 70},
      {120s, 2 * Hour, evMatch},
      {3599s, 2 * Hour, evMatch},
      {3600s, 2 * Hour, evMatch, 70}}},
    {"hourly cap holds no longer when the clock goes back",
     Caps(1, 0),
     70,
     {{0s, 0s, evMatch, 70}, {10s, -2 * Hour, evMatch}, {3600s, -2 * Hour, evMatch, 70}}},
    {"daily cap frees no earlier when the clock goes a day forward",
     Caps(0, 1),
     70,
     {{0s, 0s, evMatch, 70},
      {100s, 24 * Hour, evMatch},
      {86399s, 25 * Hour, evMatch},
      {86400s, 25 * Hour, evMatch, 70}}},
    {"ramp stops after its minutes when the clock goes back",
     Ramp(5, 10, 100),
     30,
     {{0s, 0s, evMatch, 30}, {60s, 0s, evMatch, 40}, {120s, -Hour, evMatch, 50}, {421s, -Hour, evMatch, 30}}},
    {"ramp keeps climbing within its minutes when the clock goes forward",
     Ramp(5, 10, 100),
     30,
     {{0s, 0s, evMatch, 30}, {60s, Hour, evMatch, 40}, {120s, 2 * Hour, evMatch, 50}}},
    {"pause ends no earlier when the clock goes forward",
     {},
     70,
     {{0s, 0s, evPause}, {60s, Hour, evMatch}, {899s, Hour, evMatch}, {900s, Hour, evMatch, 70}}},
    {"pause holds no longer when the clock goes back",
     {},
     70,
     {{0s, 0s, evPause}, {60s, -Hour, evMatch}, {900s, -Hour, evMatch, 70}}},
    {"cooldown survives a restart",
     Cooldown(600),
     70,
     {{0s, 0s, evMatch, 70},
      {5s, 0s, evQuit},
      {6s, 0s, evStart},
      {7s, 0s, evMatch},
      {599s, 0s, evMatch},
      {600s, 0s, evMatch, 70}}},
    {"cooldown survives a restart with the clock set back before it",
     Cooldown(600),
     70,
     {{0s, 0s, evMatch, 70},
      {10s, -Hour, evQuit},
      {20s, -Hour, evStart},
      {599s, -Hour, evMatch},
      {600s, -Hour, evMatch, 70}}},
    {"daily cap keeps its count when the clock was set back while the program was off",
     Caps(0, 2),
     70,
     {{0s, 0s, evMatch, 70},
      {10s, 0s, evMatch, 70},
      {20s, 0s, evQuit},
      {30s, -Hour, evStart},
      {40s, -Hour, evMatch},
      // The kept times lie in the future now and count as the start: a day from it, not from the
      // stimuli.
      {86429s, -Hour, evMatch},
      {86430s, -Hour, evMatch, 70}}},
    {"hourly cap and ramp across a restart",
     [] {
         TGuardRailOptions Options = Ramp(5, 10, 100);
         Options.HourlyCap = 2;
         return Options;
     }(),
     30,
     {{0s, 0s, evMatch, 30},
      {60s, 0s, evMatch, 40},
      {70s, 0s, evQuit},
      {80s, 0s, evStart},
      {90s, 0s, evMatch},
      {3600s, 0s, evMatch, 30}}},
};

void PrintTo(const TClockCase& Case, std::ostream* Out) {
    *Out << Case.Name;
}

class GuardRailsClockTest : public testing::TestWithParam<TClockCase> {};

TEST_P(GuardRailsClockTest, HoldsEachLimitForItsOwnLength) {
    const TClockCase& Case = GetParam();
    TFakeClocks Clocks;
    std::optional<TGuardRails> Rails = Clocks.Rails(Case.Options);
    std::vector<std::int64_t> KeptSends;
    std::optional<std::int64_t> KeptLastSend;
    // Where the steady clock stands at the case's start: it restarts near zero after a reboot.
    TSteadyTime SteadyOrigin = SteadyStart;
    for (std::size_t Index = 0; Index < Case.Steps.size(); ++Index) {
        const TClockStep& Step = Case.Steps[Index];
        SCOPED_TRACE("step " + std::to_string(Index) + " at " + std::to_string(Step.At.count()) + " s");
        if (Step.Event == evStart)
            SteadyOrigin = SteadyStart - Step.At;
        Clocks.Steady = SteadyOrigin + Step.At;
        Clocks.Wall = Start + Step.At + Step.WallOffset;
        switch (Step.Event) {
        case evMatch: {
            ASSERT_TRUE(Rails);
            const TGuardVerdict Verdict = Rails->Match(Case.Chosen);
            EXPECT_EQ(Verdict.Send, Step.Sends != 0);
            if (Step.Sends != 0) {
                EXPECT_EQ(Verdict.Intensity, Step.Sends);
            }
            break;
        }
        case evPause:
            Rails->Pause(15min);
            break;
        case evQuit:
            KeptSends = Rails->RecentSends();
            KeptLastSend = Rails->LastSend();
            Rails.reset();
            break;
        case evStart:
            Rails = Clocks.Rails(Case.Options);
            Rails->SetRecentSends(KeptSends);
            if (KeptLastSend)
                Rails->SetLastSend(*KeptLastSend);
            break;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(ClockJumps, GuardRailsClockTest, testing::ValuesIn(ClockCases),
                         [](const auto& Info) { return CaseName(Info.param.Name); });

// Times an earlier run kept, as the settings file gives them back, against a start at Now.
constexpr std::int64_t Now = 1'800'000'000;
constexpr std::int64_t Largest = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t Smallest = std::numeric_limits<std::int64_t>::min();

struct TKeptCase {
    const char* Name;
    TGuardRailOptions Options;
    std::vector<std::int64_t> Sends;
    std::optional<std::int64_t> LastSend;
    std::int32_t Chosen;
    std::vector<TStep> Steps; // after the start
};

const TKeptCase KeptCases[] = {
    {"sends in the future count as now",
     Caps(2, 0),
     {Now + 10, Now + 600},
     {},
     70,
     {{0s, 0}, {3599s, 0}, {3600s, 70}}},
    {"a send a day ahead still counts as now",
     Caps(0, 1),
     {Now + 86400},
     {},
     70,
     {{86399s, 0}, {86400s, 70}}},
    {"sends out of order all count",
     Caps(3, 0),
     {Now - 100, Now - 3000, Now - 50},
     {},
     70,
     {{0s, 0}, {599s, 0}, {600s, 70}, {601s, 0}, {3500s, 70}}},
    {"sends older than a day are dropped", Caps(0, 1), {Now - 86400}, {}, 70, {{0s, 70}}},
    {"sends that cannot be right are ignored",
     Caps(1, 1),
     {36028798818963958, Largest, Smallest, -5, 0, 946684799, Now + 86401},
     {},
     70,
     {{0s, 70}, {1s, 0}}},
    {"a restart inside the cooldown", Cooldown(600), {}, Now - 5, 70, {{0s, 0}, {594s, 0}, {595s, 70}}},
    {"a last send in the future counts as now", Cooldown(600), {}, Now + 3600, 70, {{599s, 0}, {600s, 70}}},
    {"a last send that cannot be right is ignored",
     Cooldown(600),
     {},
     36028798818963958,
     70,
     {{0s, 70}, {1s, 0}}},
    {"without a last send the cooldown counts from the last kept send",
     Cooldown(60),
     {Now - 30, Now - 10},
     {},
     70,
     {{49s, 0}, {50s, 70}}},
    {"the later of the two counts for the cooldown",
     Cooldown(60),
     {Now - 10},
     Now - 40,
     70,
     {{49s, 0}, {50s, 70}}},
    {"the ramp starts afresh after a restart", Ramp(5, 50, 100), {}, Now - 10, 30, {{0s, 30}, {10s, 80}}},
};

void PrintTo(const TKeptCase& Case, std::ostream* Out) {
    *Out << Case.Name;
}

class GuardRailsKeptTest : public testing::TestWithParam<TKeptCase> {};

TEST_P(GuardRailsKeptTest, StartsFromTheKeptTimes) {
    const TKeptCase& Case = GetParam();
    TFakeClocks Clocks;
    TGuardRails Rails = Clocks.Rails(Case.Options);
    Rails.SetRecentSends(Case.Sends);
    if (Case.LastSend)
        Rails.SetLastSend(*Case.LastSend);
    for (std::size_t Index = 0; Index < Case.Steps.size(); ++Index) {
        const TStep& Step = Case.Steps[Index];
        Clocks.Steady = SteadyStart + Step.At;
        Clocks.Wall = Start + Step.At;
        SCOPED_TRACE("match " + std::to_string(Index) + " at " + std::to_string(Step.At.count()) + " s");
        const TGuardVerdict Verdict = Rails.Match(Case.Chosen);
        EXPECT_EQ(Verdict.Send, Step.Sends != 0);
        if (Step.Sends != 0) {
            EXPECT_EQ(Verdict.Intensity, Step.Sends);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Restarts, GuardRailsKeptTest, testing::ValuesIn(KeptCases),
                         [](const auto& Info) { return CaseName(Info.param.Name); });

TEST(GuardRailsTest, KeepsTheTimesAsTheWallClockReadsNowSortedAndRoundedUp) {
    TFakeClocks Clocks;
    TGuardRails Rails = Clocks.Rails(Caps(0, 5));
    EXPECT_EQ(Rails.LastSend(), std::nullopt);
    Rails.SetRecentSends({Now - 100, Now - 86400, Now + 50, Now - 200});
    EXPECT_EQ(Rails.RecentSends(), (std::vector<std::int64_t>{Now - 200, Now - 100, Now}));
    EXPECT_EQ(Rails.LastSend(), Now);

    Clocks.Advance(1500ms);
    EXPECT_TRUE(Rails.Match(70).Send);
    EXPECT_EQ(Rails.LastSend(), Now + 2) << "rounded up: the kept time never frees a limit early";
    // Set an hour back, the wall clock names every send an hour earlier: how long ago each was is what
    // is kept.
    Clocks.Wall -= 1h;
    EXPECT_EQ(Rails.RecentSends(),
              (std::vector<std::int64_t>{Now - 3800, Now - 3700, Now - 3600, Now - 3598}));
    EXPECT_EQ(Rails.LastSend(), Now - 3598);
    // A day later they are all gone from the caps; the cooldown's time stays.
    Clocks.Advance(24h);
    EXPECT_TRUE(Rails.RecentSends().empty());
    EXPECT_TRUE(Rails.LastSend().has_value());
}

TEST(GuardRailsTest, AStimulusTakenBackHoldsNothingBack) {
    TFakeClocks Clocks;
    TGuardRailOptions Options = Caps(2, 0);
    Options.CooldownSeconds = 60;
    Options.Ramp = true;
    Options.RampMinutes = 30;
    Options.RampStep = 10;
    Options.RampCeiling = 100;
    TGuardRails Rails = Clocks.Rails(Options);
    EXPECT_EQ(Rails.Match(50).Intensity, 50);
    Clocks.Advance(2min);
    const TGuardVerdict Failed = Rails.Match(50);
    EXPECT_EQ(Failed.Intensity, 60);
    Rails.Uncount(Failed);
    // The cooldown counts from the first again, the cap has its slot back and the ramp builds on the first.
    EXPECT_EQ(Rails.RecentSends(), (std::vector<std::int64_t>{Now}));
    EXPECT_EQ(Rails.LastSend(), Now);
    const TGuardVerdict Again = Rails.Match(50);
    EXPECT_TRUE(Again.Send);
    EXPECT_EQ(Again.Intensity, 60);
    ASSERT_TRUE(Again.CapReached);

    // Taken back after a later one was counted, it leaves the later one's cooldown alone.
    Clocks.Advance(2h);
    const TGuardVerdict Earlier = Rails.Match(50);
    Clocks.Advance(2min);
    ASSERT_TRUE(Rails.Match(50).Send);
    Rails.Uncount(Earlier);
    EXPECT_EQ(Rails.RecentSends().size(), 3u);
    const TGuardVerdict Held = Rails.Match(50);
    ASSERT_TRUE(Held.Skipped);
    EXPECT_EQ(Held.Skipped->Kind, TSkipReason::Cooldown);
}

TEST(GuardRailsTest, PauseSwallowsMatchesAndCountsThemWhenItEnds) {
    TFakeClocks Clocks;
    TGuardRails Rails = Clocks.Rails(Cooldown(5));
    EXPECT_EQ(Rails.Resume(), std::nullopt) << "no pause, nothing to end";
    EXPECT_EQ(Rails.PauseEnd(), std::nullopt);
    EXPECT_EQ(Rails.PauseLeft(), std::nullopt);

    Rails.Pause(15min);
    EXPECT_TRUE(Rails.Paused());
    EXPECT_EQ(Rails.PauseEnd(), Start + 15min);
    for (int Index = 0; Index < 3; ++Index) {
        Clocks.Advance(1min);
        const TGuardVerdict Verdict = Rails.Match(70);
        EXPECT_FALSE(Verdict.Send);
        EXPECT_EQ(NoteOf(Verdict), "") << "swallowed matches are told when the pause ends, in one line";
    }
    // The end shown stays what it was when the pause began; what is left follows the steady clock.
    Clocks.Wall += 2h;
    EXPECT_EQ(Rails.PauseEnd(), Start + 15min);
    EXPECT_EQ(Rails.PauseLeft(), std::chrono::steady_clock::duration(12min));
    EXPECT_EQ(Rails.EndPauseIfDue(), std::nullopt);
    Clocks.Advance(12min);
    EXPECT_EQ(Rails.PauseLeft(), std::chrono::steady_clock::duration::zero());
    EXPECT_EQ(PauseNoteOf(Rails.EndPauseIfDue()), "The pause is over; it skipped 3 matches.");
    EXPECT_FALSE(Rails.Paused());
    EXPECT_TRUE(Rails.Match(70).Send) << "swallowed matches do not start the cooldown";

    // Given by its end on the wall clock, the pause lasts until then as the wall clock reads now.
    Rails.Pause(Clocks.Wall + 15min);
    EXPECT_EQ(Rails.PauseLeft(), std::chrono::steady_clock::duration(15min));
    EXPECT_EQ(PauseNoteOf(Rails.Resume()), "The pause is over; no match came during it.");
    Clocks.Advance(5s);
    EXPECT_TRUE(Rails.Match(70).Send);
}

} // namespace
