#pragma once

#include "devices/StimulusType.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class TSettings;

// A watch rule in settings.dat cannot be used; what() names the file, the rule, the key and what is wrong,
// and how to go on.
class EWatchRuleUnusable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A watch rule as settings.dat keeps it: the rules after the main window's are sections "[Rule1]",
// "[Rule2]"... in list order, with the keys of "[MainWindow]" where they mean the same. Plain data, so the
// Rules dialog edits a list of them.
struct TStoredWatchRule {
    static constexpr std::int32_t MinIntensity = 1;
    static constexpr std::int32_t MaxIntensity = 100;

    std::string Name;
    std::string TitleSearchText;
    TStimulusType StimulusType = stVibrate;
    std::int32_t Intensity = 70;
    // Shocker Ids as in the shocker list file; kept as "Id,Id" under one key.
    std::vector<std::string> ShockerIds;
    bool Enabled = true;
    // The schedule's text form (see TSchedule); blank is always.
    std::string Schedule;
    // The section's keys that this program does not know, in file order: they stay with the rule when it
    // moves in the list.
    std::vector<std::pair<std::string, std::string>> OtherKeys;

    bool operator==(const TStoredWatchRule&) const = default;
};

// The rules as the Rules dialog shows them, and why values among them cannot be used.
struct TWatchRulesToEdit {
    // In the order of their sections' numbers; a number that cannot be used gives its default, texts (the
    // schedule, the shocker Ids) are kept as they are.
    std::vector<TStoredWatchRule> Rules;
    // One finished sentence per value or section that cannot be used, naming the rule or the section.
    std::vector<std::string> Problems;
};

// A rule as the Rules dialog gives it back.
struct TEditedWatchRule {
    TStoredWatchRule Rule;
    // Its place in TWatchRulesToEdit::Rules, the list it was read from; -1 for a rule added since.
    int Origin = -1;

    bool operator==(const TEditedWatchRule&) const = default;
};

// The section that keeps the rule at Index (0 for the first rule after the main window's): "Rule1".
std::string WatchRuleSection(std::size_t Index);

// The rules after the main window's, read as the limits are: a missing key gives its default (Vibrate, 70,
// switched on, always), and a rule that cannot be used raises EWatchRuleUnusable naming the rule and the key
// or section: no text (or blanks only), no shocker, one that KnownShockerIds lacks or one named twice, an
// intensity, stimulus, switch or schedule that cannot be read, a section that appears twice or whose number
// is not one from 1 to 999999 without leading zeros ("[Rule01]"). A settings file that could not be read
// raises too.
std::vector<TStoredWatchRule> ReadWatchRules(const TSettings& Settings,
                                             const std::vector<std::string>& KnownShockerIds);
// The same for the Rules dialog, where the user corrects them: never raises, but says what cannot be used
// (the shockers are not checked against the list: the dialog does that).
TWatchRulesToEdit ReadWatchRulesToEdit(const TSettings& Settings);
// Puts Rules in the rule sections, in order, numbered from "[Rule1]"; Settings must hold the rule sections
// that ReadWatchRulesToEdit read, as it read them. A rule read from a section keeps that section's lines,
// comments and keys this program does not know with it; of its values only those that differ from what
// was read are written, so that one the user did not change keeps its text, even one that cannot be used.
// A rule whose section keeps its number and whose values did not change keeps its bytes. New sections go
// at the end of the document, so write the main window's choices first for them to follow "[MainWindow]".
// Raises std::invalid_argument, changing nothing, when an Origin is out of range or used twice.
void WriteWatchRules(TSettings& Settings, const std::vector<TEditedWatchRule>& Rules);

// The schedule of the main window's rule, key "Schedule" in "[MainWindow]"; blank or missing is always. The
// strict form raises EWatchRuleUnusable when it cannot be read; the form to edit gives the text as it is.
std::string ReadMainWindowSchedule(const TSettings& Settings);
std::string ReadMainWindowScheduleToEdit(const TSettings& Settings);
// Writes no key for a blank schedule where the file has none, so that such a file stays as it was.
void WriteMainWindowSchedule(TSettings& Settings, std::string_view Schedule);
