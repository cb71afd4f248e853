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

// The section that keeps the rule at Index (0 for the first rule after the main window's): "Rule1".
std::string WatchRuleSection(std::size_t Index);

// The rules after the main window's, read as the limits are: a missing key gives its default (Vibrate, 70,
// switched on, always), and a rule that cannot be used raises EWatchRuleUnusable naming the rule and the key:
// no text, no shocker or one that KnownShockerIds lacks, an intensity, stimulus, switch or schedule that
// cannot be read, a section that appears twice. A settings file that could not be read raises too.
std::vector<TStoredWatchRule> ReadWatchRules(const TSettings& Settings,
                                             const std::vector<std::string>& KnownShockerIds);
// The same for the Rules dialog, where the user corrects them: never raises; a number that cannot be used
// gives its default, and texts (the schedule, the shocker Ids) are kept as they are.
std::vector<TStoredWatchRule> ReadWatchRulesToEdit(const TSettings& Settings);
// Replaces the rule sections with Rules, in order, renumbered from "[Rule1]". Changes the document only,
// and not at all when it already holds Rules as they would be written. New sections go at the end of the
// document, so write the main window's choices first for them to follow "[MainWindow]".
void WriteWatchRules(TSettings& Settings, const std::vector<TStoredWatchRule>& Rules);

// The schedule of the main window's rule, key "Schedule" in "[MainWindow]"; blank or missing is always. The
// strict form raises EWatchRuleUnusable when it cannot be read; the form to edit gives the text as it is.
std::string ReadMainWindowSchedule(const TSettings& Settings);
std::string ReadMainWindowScheduleToEdit(const TSettings& Settings);
// Writes no key for a blank schedule where the file has none, so that such a file stays as it was.
void WriteMainWindowSchedule(TSettings& Settings, std::string_view Schedule);
