#include "settings/WatchRuleSettings.h"

#include "settings/Settings.h"
#include "settings/WatchRuleSections.h"

namespace {

constexpr std::string_view MainWindowSection = "MainWindow";
constexpr std::string_view ScheduleKey = "Schedule";
// No value the file can hold: values are trimmed and hold no line breaks.
constexpr std::string_view MissingValue = "\n";

constexpr std::string_view UnreadableFileAdvice =
    " The watch rules in it cannot be read. Correct the file, or remove it to start over.";

std::string ReadErrorSentence(const TSettings& Settings) {
    std::string Message = Settings.ReadError();
    if (!Message.ends_with('.'))
        Message += '.';
    return Message;
}

void CheckReadable(const TSettings& Settings) {
    if (!Settings.ReadError().empty())
        throw EWatchRuleUnusable(ReadErrorSentence(Settings) + std::string(UnreadableFileAdvice));
}

} // namespace

std::vector<TStoredWatchRule> ReadWatchRules(const TSettings& Settings,
                                             const std::vector<std::string>& KnownShockerIds) {
    CheckReadable(Settings);
    return ReadWatchRules(Settings.Document(), KnownShockerIds);
}

TWatchRulesToEdit ReadWatchRulesToEdit(const TSettings& Settings) {
    TWatchRulesToEdit Read = ReadWatchRulesToEdit(Settings.Document());
    if (!Settings.ReadError().empty())
        Read.Problems.insert(Read.Problems.begin(), ReadErrorSentence(Settings));
    return Read;
}

void WriteWatchRules(TSettings& Settings, const std::vector<TEditedWatchRule>& Rules) {
    Settings.ChangeSections([&Rules](TIniDocument& Document) { WriteWatchRules(Document, Rules); });
}

std::string ReadMainWindowSchedule(const TSettings& Settings) {
    CheckReadable(Settings);
    return ReadMainWindowSchedule(Settings.Document());
}

std::string ReadMainWindowScheduleToEdit(const TSettings& Settings) {
    return Settings.ReadString(MainWindowSection, ScheduleKey, "");
}

void WriteMainWindowSchedule(TSettings& Settings, std::string_view Schedule) {
    const bool HasKey = Settings.ReadString(MainWindowSection, ScheduleKey, MissingValue) != MissingValue;
    if (HasKey || !Schedule.empty())
        Settings.WriteString(MainWindowSection, ScheduleKey, Schedule);
}
