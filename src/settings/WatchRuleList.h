#pragma once

#include "settings/MainWindowChoices.h"
#include "settings/WatchRuleSettings.h"

#include <string>
#include <vector>

// A shocker as the rules name it: its Id, and the name the user gave it.
struct TRuleShocker {
    std::string Id;
    std::string Name;
};

// The field of a rule that keeps it from being used.
enum TWatchRuleField { rfNone, rfName, rfTitleSearchText, rfShockers, rfSchedule };

struct TWatchRuleProblem {
    TWatchRuleField Field = rfNone;
    std::string Message; // a finished sentence; empty for rfNone
};

// Why Rule cannot be used: it needs a name, a text that is more than blanks, at least one shocker (every one
// in Shockers, each once) and a schedule that can be read. The main window's rule is checked for its schedule
// only: the main window checks the rest when watching starts.
TWatchRuleProblem FindWatchRuleProblem(const TStoredWatchRule& Rule, bool MainWindowRule,
                                       const std::vector<TRuleShocker>& Shockers);

// The main window's choices as the first rule, with the schedule that "[MainWindow]" keeps beside them.
TStoredWatchRule MainWindowWatchRule(const TMainWindowChoices& Choices, std::string Schedule);

// What the Rules dialog edits: the main window's rule in row 0, then the other rules in list order. The main
// window's rule stays first and stays on; only its schedule is the dialog's, the rest is the main window's.
class TWatchRuleList {
public:
    static constexpr const char* MainWindowRuleName = "Main window";

    // MainRule is the main window's choices as a rule (its Name becomes "Main window"); Rules are the other
    // rules as they were read (see TEditedWatchRule::Origin).
    TWatchRuleList(TStoredWatchRule MainRule, std::vector<TStoredWatchRule> Rules);

    int Count() const { return static_cast<int>(Rules.size()) + 1; }
    // Raises std::out_of_range for a row outside 0..Count()-1.
    const TStoredWatchRule& operator[](int Row) const;
    static bool IsMainRow(int Row) { return Row == 0; }

    const TStoredWatchRule& MainRule() const { return Main; }
    std::vector<TStoredWatchRule> OtherRules() const;
    // The other rules, each with where it was read from, for WriteWatchRules.
    const std::vector<TEditedWatchRule>& EditedRules() const { return Rules; }

    // Adds Rule at the end; gives its row.
    int Add(TStoredWatchRule Rule);
    // Puts Rule in Row; for the main window's row only the schedule is taken.
    void Replace(int Row, const TStoredWatchRule& Rule);
    bool CanRemove(int Row) const;
    void Remove(int Row);
    bool CanMoveUp(int Row) const;
    bool CanMoveDown(int Row) const;
    // Swaps the rule with its neighbour; gives its new row, or Row when it cannot move.
    int MoveUp(int Row);
    int MoveDown(int Row);
    // The main window's rule is always on.
    void SetEnabled(int Row, bool Enabled);

    // Why the rule in Row cannot be used (see FindWatchRuleProblem), or empty when it can.
    std::string WhyUnusable(int Row, const std::vector<TRuleShocker>& Shockers) const;
    // The first row whose rule cannot be used, or -1.
    int FirstUnusableRow(const std::vector<TRuleShocker>& Shockers) const;

private:
    TStoredWatchRule& At(int Row);
    bool IsOtherRow(int Row) const { return Row >= 1 && Row < Count(); }

    TStoredWatchRule Main;
    std::vector<TEditedWatchRule> Rules;
};
