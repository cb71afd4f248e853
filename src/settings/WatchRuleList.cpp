#include "settings/WatchRuleList.h"

#include "common/RuleText.h"
#include "schedule/Schedule.h"

#include <algorithm>
#include <stdexcept>

TWatchRuleProblem FindWatchRuleProblem(const TStoredWatchRule& Rule, bool MainWindowRule,
                                       const std::vector<TRuleShocker>& Shockers) {
    const std::string Name = "\"" + Rule.Name + "\"";
    if (!MainWindowRule) {
        if (Rule.Name.empty())
            return {rfName, "A rule needs a name."};
        if (Rule.TitleSearchText.empty())
            return {rfTitleSearchText, "The rule " + Name + " needs a text to find."};
        if (IsBlankRuleText(Rule.TitleSearchText))
            return {rfTitleSearchText,
                    "The rule " + Name + " needs a text to find: blanks alone find nothing."};
        if (Rule.ShockerIds.empty())
            return {rfShockers, "The rule " + Name + " needs at least one shocker."};
        for (auto Id = Rule.ShockerIds.begin(); Id != Rule.ShockerIds.end(); ++Id) {
            const auto Shocker = std::find_if(Shockers.begin(), Shockers.end(),
                                              [&Id](const TRuleShocker& Each) { return Each.Id == *Id; });
            if (Shocker == Shockers.end())
                return {rfShockers,
                        "The rule " + Name + " uses a shocker that is no longer in the shocker list."};
            // Each listing would get a stimulus of its own at every match.
            if (std::find(Rule.ShockerIds.begin(), Id, *Id) != Id)
                return {rfShockers,
                        "The rule " + Name + " names the shocker \"" + Shocker->Name +
                            "\" twice; a rule sends each of its shockers one stimulus per match."};
        }
    }
    try {
        TSchedule::Parse(Rule.Schedule);
    } catch (const EScheduleError& Error) {
        return {rfSchedule, "The schedule of the rule " + Name + " cannot be used. " + Error.what()};
    }
    return {};
}

TStoredWatchRule MainWindowWatchRule(const TMainWindowChoices& Choices, std::string Schedule) {
    TStoredWatchRule Rule;
    Rule.Name = TWatchRuleList::MainWindowRuleName;
    Rule.TitleSearchText = Choices.TitleSearchText;
    Rule.StimulusType = Choices.StimulusType;
    Rule.Intensity = Choices.Intensity;
    if (!Choices.ShockerId.empty())
        Rule.ShockerIds = {Choices.ShockerId};
    Rule.Schedule = std::move(Schedule);
    return Rule;
}

TWatchRuleList::TWatchRuleList(TStoredWatchRule MainRule, std::vector<TStoredWatchRule> OtherRules)
    : Main(std::move(MainRule)) {
    Main.Name = MainWindowRuleName;
    Main.Enabled = true;
    for (TStoredWatchRule& Rule : OtherRules)
        Rules.push_back({std::move(Rule), static_cast<int>(Rules.size())});
}

const TStoredWatchRule& TWatchRuleList::operator[](int Row) const {
    if (Row < 0 || Row >= Count())
        throw std::out_of_range("no rule in row " + std::to_string(Row));
    return Row == 0 ? Main : Rules[static_cast<std::size_t>(Row - 1)].Rule;
}

std::vector<TStoredWatchRule> TWatchRuleList::OtherRules() const {
    std::vector<TStoredWatchRule> Result;
    for (const TEditedWatchRule& Each : Rules)
        Result.push_back(Each.Rule);
    return Result;
}

TStoredWatchRule& TWatchRuleList::At(int Row) {
    return const_cast<TStoredWatchRule&>(static_cast<const TWatchRuleList&>(*this)[Row]);
}

int TWatchRuleList::Add(TStoredWatchRule Rule) {
    Rules.push_back({std::move(Rule), -1});
    return Count() - 1;
}

void TWatchRuleList::Replace(int Row, const TStoredWatchRule& Rule) {
    if (IsMainRow(Row))
        Main.Schedule = Rule.Schedule;
    else
        At(Row) = Rule;
}

bool TWatchRuleList::CanRemove(int Row) const {
    return IsOtherRow(Row);
}

void TWatchRuleList::Remove(int Row) {
    if (CanRemove(Row))
        Rules.erase(Rules.begin() + (Row - 1));
}

bool TWatchRuleList::CanMoveUp(int Row) const {
    return IsOtherRow(Row) && Row > 1;
}

bool TWatchRuleList::CanMoveDown(int Row) const {
    return IsOtherRow(Row) && Row < Count() - 1;
}

int TWatchRuleList::MoveUp(int Row) {
    if (!CanMoveUp(Row))
        return Row;
    std::swap(Rules[static_cast<std::size_t>(Row - 1)], Rules[static_cast<std::size_t>(Row - 2)]);
    return Row - 1;
}

int TWatchRuleList::MoveDown(int Row) {
    if (!CanMoveDown(Row))
        return Row;
    std::swap(Rules[static_cast<std::size_t>(Row - 1)], Rules[static_cast<std::size_t>(Row)]);
    return Row + 1;
}

void TWatchRuleList::SetEnabled(int Row, bool Enabled) {
    if (IsOtherRow(Row))
        At(Row).Enabled = Enabled;
}

std::string TWatchRuleList::WhyUnusable(int Row, const std::vector<TRuleShocker>& Shockers) const {
    return FindWatchRuleProblem((*this)[Row], IsMainRow(Row), Shockers).Message;
}

int TWatchRuleList::FirstUnusableRow(const std::vector<TRuleShocker>& Shockers) const {
    for (int Row = 0; Row < Count(); ++Row)
        if (!WhyUnusable(Row, Shockers).empty())
            return Row;
    return -1;
}
