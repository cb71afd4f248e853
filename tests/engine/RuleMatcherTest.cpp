#include "engine/RuleMatcher.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct TEvent {
    TWindowKey Window;
    std::u16string Title; // u"<gone>" stands for the window going
};

struct TMatcherCase {
    const char* Name;
    std::vector<TEvent> Events;
    std::vector<std::vector<std::size_t>> Fired; // per event
};

const std::u16string Text = u"Blocked by Cold Turkey";
// A second rule whose text overlaps the first one's.
const std::u16string Other = u"Cold Turkey";
const std::u16string Gone = u"<gone>";
constexpr TWindowKey W1{0, 1}, W2{0, 2}, OtherSourceW1{1, 1};

class RuleMatcherTest : public testing::TestWithParam<TMatcherCase> {};

TEST_P(RuleMatcherTest, FiresEachRuleOnTheChangeThatBringsItsTextIn) {
    TRuleMatcher Matcher({Text, Other});
    std::vector<std::vector<std::size_t>> Fired;
    for (const TEvent& Event : GetParam().Events) {
        if (Event.Title == Gone) {
            Matcher.WindowGone(Event.Window);
            Fired.emplace_back();
        } else {
            Fired.push_back(Matcher.TitleChanged(Event.Window, Event.Title));
        }
    }
    EXPECT_EQ(Fired, GetParam().Fired);
}

using F = std::vector<std::size_t>;

INSTANTIATE_TEST_SUITE_P(
    Sequences, RuleMatcherTest,
    testing::Values(
        TMatcherCase{"FirstSeenWithBothTexts", {{W1, u"x " + Text + u" y"}}, {F{0, 1}}},
        TMatcherCase{
            "KeepsTheTextSilently", {{W1, Text}, {W1, Text + u" (2)"}, {W1, Text}}, {F{0, 1}, F{}, F{}}},
        TMatcherCase{
            "RearmedByATitleWithoutIt", {{W1, Text}, {W1, u"Loading"}, {W1, Text}}, {F{0, 1}, F{}, F{0, 1}}},
        TMatcherCase{"EachRuleKeepsItsOwnWindows",
                     {{W1, u"Cold Turkey"}, {W1, Text}, {W1, u"Cold Turkey"}, {W1, Text}},
                     {F{1}, F{0}, F{}, F{0}}},
        TMatcherCase{
            "CaseSensitive", {{W1, u"blocked by cold turkey"}, {W1, u"Blocked By Cold Turkey"}}, {F{}, F{1}}},
        TMatcherCase{"NoNormalisationOfBlanks", {{W1, u"Blocked  by Cold Turkey"}}, {F{1}}},
        TMatcherCase{"WindowsAreIndependent",
                     {{W1, Text}, {W2, Text}, {W1, u"-"}, {W2, Text}, {W1, Text}},
                     {F{0, 1}, F{0, 1}, F{}, F{}, F{0, 1}}},
        TMatcherCase{"SourcesAreIndependent", {{W1, Text}, {OtherSourceW1, Text}}, {F{0, 1}, F{0, 1}}},
        TMatcherCase{
            "AWindowThatIsGoneIsForgotten", {{W1, Text}, {W1, Gone}, {W1, Text}}, {F{0, 1}, F{}, F{0, 1}}},
        TMatcherCase{"LastUnitsOfA512UnitTitle", {{W1, std::u16string(490, u'a') + Text}}, {F{0, 1}}},
        TMatcherCase{"CutAt512Units", {{W1, std::u16string(491, u'a') + Text}}, {F{}}},
        TMatcherCase{"CutTitleRearms",
                     {{W1, Text}, {W1, std::u16string(512, u'a') + Text}, {W1, Text}},
                     {F{0, 1}, F{}, F{0, 1}}},
        TMatcherCase{"SurrogatePairsAreTwoUnits",
                     {{W1, u"\U0001F600 " + Text}, {W2, u"\xD83D" + Text}},
                     {F{0, 1}, F{0, 1}}}),
    [](const testing::TestParamInfo<TMatcherCase>& Info) { return std::string(Info.param.Name); });

TEST(RuleMatcher, ForgetsTheWindowsOfASourceThatStoppedAndRefusesAnEmptyText) {
    TRuleMatcher Matcher({Text});
    Matcher.TitleChanged(W1, Text);
    Matcher.TitleChanged(OtherSourceW1, Text);
    Matcher.SourceGone(0);
    EXPECT_TRUE(Matcher.AnyWindowShows(0));
    Matcher.SourceGone(1);
    EXPECT_FALSE(Matcher.AnyWindowShows(0));
    EXPECT_THROW(TRuleMatcher({u""}), std::invalid_argument);
}

} // namespace
