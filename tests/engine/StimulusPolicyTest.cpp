// The one policy over all its inputs at once - ramp, ceiling, shocker's maximum, warning, pause and caps -
// against fake clocks, with the log's lines it gives.
#include "engine/StimulusPolicy.h"
#include "engine/EngineText.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

using namespace std::chrono_literals;

namespace {

struct TPolicyCase {
    const char* Name;
    TGuardRailOptions Options;
    std::optional<std::int32_t> Maximum;
    std::optional<TZapWarning> Warning;
    // One stimulus from a match a minute before this one.
    bool SentBefore;
    bool Paused;
    TStimulusType Stimulus;
    std::int32_t Chosen;
    // The log: the stimulus's line, or why nothing went out ("" when nothing is said).
    std::string Line;
    // With a warning: the warning's line, and the ceiling set while it waits with the zap's line then.
    std::string WarningLine = {};
    std::optional<std::int32_t> CeilingDuringDelay = {};
    std::string ZapLine = {};
};

TGuardRailOptions Limits(int Ceiling, bool Ramp = false, int HourlyCap = 0, int Cooldown = 0) {
    TGuardRailOptions Options;
    Options.Ceiling = Ceiling;
    Options.Ramp = Ramp;
    Options.RampMinutes = 5;
    Options.RampStep = 10;
    Options.HourlyCap = HourlyCap;
    Options.CooldownSeconds = Cooldown;
    return Options;
}

const TZapWarning Vibrate50{stVibrate, 50, 5s};
const TZapWarning Vibrate90{stVibrate, 90, 5s};
const std::string WarnTail = " as a warning: the zap follows in 5 s unless the page is left";

const TPolicyCase Cases[] = {
    {"nothing on sends as chosen",
     Limits(100),
     {},
     {},
     true,
     false,
     stZap,
     70,
     "Triggered Zap at intensity 70"},
    {"ceiling",
     Limits(40),
     {},
     {},
     false,
     false,
     stZap,
     70,
     "Triggered Zap at intensity 40 (chosen 70, held to the ceiling of 40)"},
    {"maximum under the ceiling says the maximum",
     Limits(50),
     40,
     {},
     false,
     false,
     stZap,
     70,
     "Triggered Zap at intensity 40 (chosen 70, held to this shocker's maximum of 40)"},
    {"maximum above the ceiling leaves the ceiling's note",
     Limits(30),
     40,
     {},
     false,
     false,
     stVibrate,
     70,
     "Triggered Vibrate at intensity 30 (chosen 70, held to the ceiling of 30)"},
    {"ramp",
     Limits(100, true),
     {},
     {},
     true,
     false,
     stBeep,
     70,
     "Triggered Beep at intensity 80 (ramped up from 70)"},
    {"ramp and ceiling",
     Limits(75, true),
     {},
     {},
     true,
     false,
     stBeep,
     70,
     "Triggered Beep at intensity 75 (ramped up from 70, held to the ceiling of 75)"},
    {"ramp, ceiling and maximum",
     Limits(75, true),
     40,
     {},
     true,
     false,
     stZap,
     70,
     "Triggered Zap at intensity 40 (ramped up from 70, held to this shocker's maximum of 40)"},
    {"the least maximum",
     Limits(100),
     1,
     {},
     false,
     false,
     stZap,
     100,
     "Triggered Zap at intensity 1 (chosen 100, held to this shocker's maximum of 1)"},
    {"a warning goes first and its zap follows as decided",
     Limits(100),
     {},
     Vibrate50,
     false,
     false,
     stZap,
     70,
     "",
     "Triggered Vibrate at intensity 50" + WarnTail,
     {},
     "Triggered Zap at intensity 70"},
    {"the warning is held to the ceiling",
     Limits(30),
     {},
     Vibrate90,
     false,
     false,
     stZap,
     70,
     "",
     "Triggered Vibrate at intensity 30 (chosen 90, held to the ceiling of 30)" + WarnTail,
     {},
     "Triggered Zap at intensity 30 (chosen 70, held to the ceiling of 30)"},
    {"the warning is held to the maximum",
     Limits(100),
     20,
     Vibrate90,
     false,
     false,
     stZap,
     70,
     "",
     "Triggered Vibrate at intensity 20 (chosen 90, held to this shocker's maximum of 20)" + WarnTail,
     {},
     "Triggered Zap at intensity 20 (chosen 70, held to this shocker's maximum of 20)"},
    {"a ceiling lowered during the delay lowers the zap",
     Limits(100),
     {},
     Vibrate50,
     false,
     false,
     stZap,
     80,
     "",
     "Triggered Vibrate at intensity 50" + WarnTail,
     10,
     "Triggered Zap at intensity 10 (chosen 80, held to the ceiling of 10)"},
    {"a ceiling raised during the delay gives no more than the match had",
     Limits(40),
     {},
     Vibrate50,
     false,
     false,
     stZap,
     80,
     "",
     "Triggered Vibrate at intensity 40 (chosen 50, held to the ceiling of 40)" + WarnTail,
     100,
     "Triggered Zap at intensity 40 (chosen 80, held to the ceiling of 40)"},
    {"only zaps are warned of",
     Limits(100),
     {},
     Vibrate50,
     false,
     false,
     stBeep,
     70,
     "Triggered Beep at intensity 70"},
    {"a pause sends nothing and says nothing per match", Limits(100, true, 1), 40, Vibrate50, false, true,
     stZap, 70, ""},
    {"a cap reached holds everything back",
     Limits(40, true, 1),
     40,
     {},
     true,
     false,
     stZap,
     70,
     "Skipped a match: the hourly cap of 1 answered match is reached; the next is allowed in 59 min."},
    {"a warning counts against the cap",
     Limits(100, false, 1),
     {},
     Vibrate50,
     true,
     false,
     stZap,
     70,
     "Skipped a match: the hourly cap of 1 answered match is reached; the next is allowed in 59 min."},
    {"a warning counts against the cooldown",
     Limits(100, false, 0, 600),
     {},
     Vibrate50,
     true,
     false,
     stZap,
     70,
     "Skipped a match: the cooldown has 9 min left."},
};

class StimulusPolicyTest : public testing::TestWithParam<TPolicyCase> {};

TEST_P(StimulusPolicyTest, DecidesWhatGoesOut) {
    const TPolicyCase& Case = GetParam();
    auto Steady = std::chrono::steady_clock::time_point{} + 10s;
    auto Wall = std::chrono::system_clock::time_point{} + std::chrono::seconds(1'800'000'000);
    TStimulusPolicy Policy(
        Case.Options, Case.Warning, [&] { return Steady; }, [&] { return Wall; });
    const std::vector<std::optional<std::int32_t>> Maxima{Case.Maximum};
    if (Case.SentBefore) {
        ASSERT_TRUE(Policy.Match(Case.Stimulus, Case.Chosen, Maxima).Send);
        Steady += 60s;
        Wall += 60s;
    }
    if (Case.Paused)
        Policy.Pause(15min);

    const TDecision Decision = Policy.Match(Case.Stimulus, Case.Chosen, Maxima);
    std::string Line;
    if (Decision.Skipped)
        Line = SkipLine(*Decision.Skipped);
    else if (Decision.Send && !Decision.WarningStimulus)
        Line = StimulusLine(Decision.Stimulus, Decision.Intensities.at(0));
    EXPECT_EQ(Line, Case.Line);
    EXPECT_EQ(Decision.Send, (!Case.Line.empty() && !Decision.Skipped) || !Case.WarningLine.empty());
    if (Case.WarningLine.empty()) {
        EXPECT_FALSE(Decision.WarningStimulus);
        return;
    }
    ASSERT_TRUE(Decision.WarningStimulus);
    EXPECT_EQ(
        WarningLine(*Decision.WarningStimulus, Decision.WarningIntensities.at(0), Decision.WarningDelay),
        Case.WarningLine);
    if (Case.CeilingDuringDelay) {
        TGuardRailOptions Options = Case.Options;
        Options.Ceiling = *Case.CeilingDuringDelay;
        Policy.SetOptions(Options);
    }
    Steady += 5s;
    const TDecision Zap = Policy.ZapAfterWarning(Decision, Maxima);
    ASSERT_TRUE(Zap.Send);
    EXPECT_EQ(StimulusLine(Zap.Stimulus, Zap.Intensities.at(0)), Case.ZapLine);
}

INSTANTIATE_TEST_SUITE_P(Inputs, StimulusPolicyTest, testing::ValuesIn(Cases), [](const auto& Info) {
    std::string Name;
    for (const char* Letter = Info.param.Name; *Letter; ++Letter)
        Name += std::isalnum(static_cast<unsigned char>(*Letter)) ? *Letter : '_';
    return Name;
});

TEST(StimulusPolicy, AZapThatWaitedIsNotSentWhilePausedAndTestStimuliOnlyMeetTheMaximum) {
    TStimulusPolicy Policy(Limits(30, false, 1), Vibrate50);
    const TDecision Decision = Policy.Match(stZap, 70, {std::nullopt});
    ASSERT_TRUE(Decision.WarningStimulus);
    Policy.Pause(15min);
    EXPECT_FALSE(Policy.ZapAfterWarning(Decision, {std::nullopt}).Send);

    // Never limited: the ceiling, the cap and the pause above do not apply to a test stimulus.
    EXPECT_EQ(StimulusLine(stZap, TStimulusPolicy::TestStimulus(70, std::nullopt)),
              "Triggered Zap at intensity 70");
    EXPECT_EQ(StimulusLine(stZap, TStimulusPolicy::TestStimulus(60, 25)),
              "Triggered Zap at intensity 25 (chosen 60, held to this shocker's maximum of 25)");
}

} // namespace
