#include "settings/WatchRuleList.h"

#include <gtest/gtest.h>

namespace {

TStoredWatchRule Rule(const std::string& Name, std::vector<std::string> ShockerIds = {"{A}"}) {
    TStoredWatchRule Result;
    Result.Name = Name;
    Result.TitleSearchText = Name + " text";
    Result.ShockerIds = std::move(ShockerIds);
    return Result;
}

std::vector<std::string> Names(const TWatchRuleList& List) {
    std::vector<std::string> Result;
    for (int Row = 0; Row < List.Count(); ++Row)
        Result.push_back(List[Row].Name + (List[Row].Enabled ? "" : " (off)"));
    return Result;
}

TEST(WatchRuleList, TheMainWindowsRuleStaysFirstAndOn) {
    TWatchRuleList List(Rule("mine"), {Rule("A"), Rule("B"), Rule("C")});
    EXPECT_EQ(Names(List), (std::vector<std::string>{"Main window", "A", "B", "C"}));

    EXPECT_FALSE(List.CanRemove(0));
    EXPECT_FALSE(List.CanMoveDown(0));
    EXPECT_FALSE(List.CanMoveUp(1));
    EXPECT_FALSE(List.CanMoveDown(3));
    EXPECT_EQ(List.MoveUp(1), 1);
    EXPECT_EQ(List.MoveDown(0), 0);
    List.Remove(0);
    List.SetEnabled(0, false);
    EXPECT_EQ(Names(List), (std::vector<std::string>{"Main window", "A", "B", "C"}));

    EXPECT_EQ(List.MoveUp(3), 2);
    EXPECT_EQ(List.MoveDown(1), 2);
    List.SetEnabled(1, false);
    EXPECT_EQ(Names(List), (std::vector<std::string>{"Main window", "C (off)", "A", "B"}));
    List.Remove(2);
    EXPECT_EQ(List.Add(Rule("D")), 3);
    EXPECT_EQ(Names(List), (std::vector<std::string>{"Main window", "C (off)", "B", "D"}));

    // Only the schedule of the main window's rule is the dialog's.
    TStoredWatchRule Edited = Rule("other");
    Edited.Schedule = "Sat 10:00-12:00";
    List.Replace(0, Edited);
    EXPECT_EQ(List.MainRule().Name, "Main window");
    EXPECT_EQ(List.MainRule().TitleSearchText, "mine text");
    EXPECT_EQ(List.MainRule().Schedule, "Sat 10:00-12:00");
    List.Replace(3, Edited);
    EXPECT_EQ(List.OtherRules().back(), Edited);

    // Each rule knows where it was read from, wherever it moves; a new one was read from nowhere.
    std::vector<int> Origins;
    for (const TEditedWatchRule& Each : List.EditedRules())
        Origins.push_back(Each.Origin);
    EXPECT_EQ(Origins, (std::vector<int>{2, 1, -1}));
}

TEST(WatchRuleList, SaysWhyARuleCannotBeUsed) {
    const std::vector<TRuleShocker> Shockers{{"{A}", "Band"}, {"{C}", "Collar"}};
    TStoredWatchRule NoText = Rule("No text");
    NoText.TitleSearchText.clear();
    TStoredWatchRule BadSchedule = Rule("Late");
    BadSchedule.Schedule = "Mon 10:00-10:00";
    TStoredWatchRule MainWithoutShocker = Rule("mine", {});
    MainWithoutShocker.Schedule = "Sun 9:00-10:00";
    TStoredWatchRule Blanks = Rule("Blanks");
    Blanks.TitleSearchText = " \u00A0\t";
    const TWatchRuleList List(MainWithoutShocker, {Rule("Fine"), Rule(""), NoText, Blanks, Rule("None", {}),
                                                   Rule("Gone", {"{A}", "{B}"}),
                                                   Rule("Twice", {"{A}", "{C}", "{A}"}), BadSchedule});
    const std::string Expected[] = {
        "",
        "",
        "A rule needs a name.",
        "The rule \"No text\" needs a text to find.",
        "The rule \"Blanks\" needs a text to find: blanks alone find nothing.",
        "The rule \"None\" needs at least one shocker.",
        "The rule \"Gone\" uses a shocker that is no longer in the shocker list.",
        "The rule \"Twice\" names the shocker \"Band\" twice; a rule sends each of its shockers one stimulus "
        "per "
        "match.",
        "The schedule of the rule \"Late\" cannot be used. The span \"Mon 10:00-10:00\" starts and ends at "
        "the "
        "same time; a span needs two different times.",
    };
    for (int Row = 0; Row < List.Count(); ++Row)
        EXPECT_EQ(List.WhyUnusable(Row, Shockers), Expected[Row]) << Row;
    EXPECT_EQ(List.FirstUnusableRow(Shockers), 2);
}

} // namespace
