#include "watch/TitleMatcher.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct TEvent {
    std::uint64_t Window;
    bool IsTopLevel;
    std::u16string Title; // u"<destroyed>" stands for the window's destruction
};

struct TMatcherCase {
    const char* Name;
    std::vector<TEvent> Events;
    std::vector<bool> Reported; // per event
};

const std::u16string Text = u"Blocked by Cold Turkey";
const std::u16string Destroyed = u"<destroyed>";

class TitleMatcherTest : public testing::TestWithParam<TMatcherCase> {};

TEST_P(TitleMatcherTest, ReportsNewMatchesOnly) {
    TTitleMatcher Matcher(Text);
    std::vector<bool> Reported;
    for (const TEvent& Event : GetParam().Events) {
        if (Event.Title == Destroyed) {
            Matcher.WindowDestroyed(Event.Window);
            Reported.push_back(false);
        } else {
            Reported.push_back(Matcher.TitleChanged(Event.Window, Event.IsTopLevel, Event.Title));
        }
    }
    EXPECT_EQ(Reported, GetParam().Reported);
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, TitleMatcherTest,
    testing::Values(
        TMatcherCase{"FirstSeenWithText", {{1, true, u"x " + Text + u" y"}}, {true}},
        TMatcherCase{"KeepsTheTextSilently",
                     {{1, true, Text}, {1, true, Text + u" (2)"}, {1, true, Text}},
                     {true, false, false}},
        TMatcherCase{"RearmedByATitleWithoutIt",
                     {{1, true, Text}, {1, true, u"Loading"}, {1, true, Text}},
                     {true, false, true}},
        TMatcherCase{"CaseSensitive",
                     {{1, true, u"blocked by cold turkey"}, {1, true, u"Blocked By Cold Turkey"}},
                     {false, false}},
        TMatcherCase{"NoNormalisationOfBlanks", {{1, true, u"Blocked  by Cold Turkey"}}, {false}},
        TMatcherCase{"ChildWindowsNeverCount", {{2, false, Text}, {2, true, Text}}, {false, true}},
        TMatcherCase{"ChildEventLeavesTheTopLevelArmedStateAlone",
                     {{1, true, Text}, {1, false, u"other"}, {1, true, Text}},
                     {true, false, false}},
        TMatcherCase{"WindowsAreIndependent",
                     {{1, true, Text}, {2, true, Text}, {1, true, u"-"}, {2, true, Text}, {1, true, Text}},
                     {true, true, false, false, true}},
        TMatcherCase{"DestroyedWindowIsForgotten",
                     {{1, true, Text}, {1, true, Destroyed}, {1, true, Text}},
                     {true, false, true}},
        TMatcherCase{"LastUnitsOfA512UnitTitle", {{1, true, std::u16string(490, u'a') + Text}}, {true}},
        TMatcherCase{"CutAt512Units", {{1, true, std::u16string(491, u'a') + Text}}, {false}},
        TMatcherCase{"CutTitleRearms",
                     {{1, true, Text}, {1, true, std::u16string(512, u'a') + Text}, {1, true, Text}},
                     {true, false, true}},
        TMatcherCase{"SurrogatePairsAreTwoUnits",
                     {{1, true, u"\U0001F600 " + Text}, {2, true, u"\xD83D" + Text}},
                     {true, true}}),
    [](const testing::TestParamInfo<TMatcherCase>& Info) { return std::string(Info.param.Name); });

TEST(TitleMatcher, RefusesAnEmptyText) {
    EXPECT_THROW(TTitleMatcher(u""), std::invalid_argument);
}

} // namespace
