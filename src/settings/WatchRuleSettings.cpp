#include "settings/WatchRuleSettings.h"

#include "common/WholeNumber.h"
#include "schedule/Schedule.h"
#include "settings/Settings.h"

#include <algorithm>
#include <array>
#include <map>
#include <optional>

namespace {

constexpr std::string_view SectionPrefix = "Rule";
constexpr std::string_view MainWindowSection = "MainWindow";
constexpr std::string_view MainWindowRuleName = "Main window";

constexpr std::string_view NameKey = "Name";
constexpr std::string_view TitleSearchTextKey = "TitleSearchText";
constexpr std::string_view StimulusTypeKey = "StimulusType";
constexpr std::string_view IntensityKey = "Intensity";
constexpr std::string_view ShockerIdsKey = "ShockerIds";
constexpr std::string_view EnabledKey = "Enabled";
constexpr std::string_view ScheduleKey = "Schedule";
constexpr std::array<std::string_view, 7> KnownKeys{
    NameKey, TitleSearchTextKey, StimulusTypeKey, IntensityKey, ShockerIdsKey, EnabledKey, ScheduleKey};

// No value the file can hold: values are trimmed and hold no line breaks.
constexpr std::string_view MissingValue = "\n";

constexpr std::string_view Advice = " Correct it in the Rules dialog or in the file.";
constexpr std::string_view UnreadableFileAdvice =
    " The watch rules in it cannot be read. Correct the file, or remove it to start over.";

char AsciiLower(char C) {
    return C >= 'A' && C <= 'Z' ? static_cast<char>(C - 'A' + 'a') : C;
}

bool EqualsIgnoringAsciiCase(std::string_view A, std::string_view B) {
    return A.size() == B.size() && std::equal(A.begin(), A.end(), B.begin(),
                                              [](char X, char Y) { return AsciiLower(X) == AsciiLower(Y); });
}

bool IsKnownKey(std::string_view Key) {
    return std::any_of(KnownKeys.begin(), KnownKeys.end(),
                       [Key](std::string_view Known) { return EqualsIgnoringAsciiCase(Known, Key); });
}

// The rule's number when Section is "Rule<N>", N a whole number from 1 written without leading zeros.
std::optional<std::size_t> RuleNumber(std::string_view Section) {
    if (Section.size() <= SectionPrefix.size() || Section.size() > SectionPrefix.size() + 6 ||
        !EqualsIgnoringAsciiCase(Section.substr(0, SectionPrefix.size()), SectionPrefix))
        return std::nullopt;
    const std::string_view Digits = Section.substr(SectionPrefix.size());
    if (Digits.front() == '0' ||
        !std::all_of(Digits.begin(), Digits.end(), [](char C) { return C >= '0' && C <= '9'; }))
        return std::nullopt;
    return std::stoul(std::string(Digits));
}

// The rule sections in the order of their numbers, each once, with how often the file has it.
std::map<std::size_t, std::pair<std::string, int>> RuleSections(const TSettings& Settings) {
    std::map<std::size_t, std::pair<std::string, int>> Sections;
    for (const std::string& Section : Settings.ReadSections())
        if (const std::optional<std::size_t> Number = RuleNumber(Section)) {
            auto& Entry = Sections[*Number];
            if (Entry.second++ == 0)
                Entry.first = Section;
        }
    return Sections;
}

std::vector<std::string> SplitIds(std::string_view Text) {
    std::vector<std::string> Ids;
    for (std::string_view Rest = Text;;) {
        const std::size_t Comma = std::min(Rest.find(','), Rest.size());
        std::string_view Id = Rest.substr(0, Comma);
        while (!Id.empty() && static_cast<unsigned char>(Id.front()) <= 32)
            Id.remove_prefix(1);
        while (!Id.empty() && static_cast<unsigned char>(Id.back()) <= 32)
            Id.remove_suffix(1);
        if (!Id.empty())
            Ids.emplace_back(Id);
        if (Comma == Rest.size())
            return Ids;
        Rest.remove_prefix(Comma + 1);
    }
}

std::string JoinIds(const std::vector<std::string>& Ids) {
    std::string Text;
    for (const std::string& Id : Ids)
        Text += (Text.empty() ? "" : ",") + Id;
    return Text;
}

// Reads one section, strictly or not; the strict reader raises through Fail.
class TRuleReader {
public:
    TRuleReader(const TSettings& Settings, std::string Section, bool Strict)
        : Settings(Settings), Section(std::move(Section)), Strict(Strict) {}

    TStoredWatchRule Read(const std::vector<std::string>& KnownShockerIds) {
        TStoredWatchRule Rule;
        Rule.Name = Settings.ReadString(Section, NameKey, "");
        Name = Rule.Name;
        Rule.TitleSearchText = Settings.ReadString(Section, TitleSearchTextKey, "");
        if (Rule.TitleSearchText.empty())
            Fail(TitleSearchTextKey, "has no text to find; a rule needs one");
        Rule.StimulusType = static_cast<TStimulusType>(
            ReadNumber(StimulusTypeKey, 0, static_cast<int>(StimulusTypeNames.size()) - 1, Rule.StimulusType,
                       "0 (Vibrate), 1 (Zap) or 2 (Beep)"));
        Rule.Intensity =
            ReadNumber(IntensityKey, TStoredWatchRule::MinIntensity, TStoredWatchRule::MaxIntensity,
                       Rule.Intensity, "a whole number from 1 to 100");
        Rule.ShockerIds = SplitIds(Settings.ReadString(Section, ShockerIdsKey, ""));
        if (Rule.ShockerIds.empty())
            Fail(ShockerIdsKey, "names no shocker; a rule needs at least one");
        for (const std::string& Id : Rule.ShockerIds)
            if (std::find(KnownShockerIds.begin(), KnownShockerIds.end(), Id) == KnownShockerIds.end())
                Fail(ShockerIdsKey, "names the shocker \"" + Id + "\", which is not in the shocker list");
        Rule.Enabled = ReadNumber(EnabledKey, 0, 1, 1, "0 or 1") == 1;
        Rule.Schedule = Settings.ReadString(Section, ScheduleKey, "");
        CheckSchedule(ScheduleKey, Rule.Schedule);
        for (const std::string& Key : Settings.ReadKeys(Section))
            if (!IsKnownKey(Key))
                Rule.OtherKeys.emplace_back(Key, Settings.ReadString(Section, Key, ""));
        return Rule;
    }

    void CheckSchedule(std::string_view Key, const std::string& Text) {
        try {
            TSchedule::Parse(Text);
        } catch (const EScheduleError& Error) {
            Fail(Key, "cannot be read. " + std::string(Error.what()));
        }
    }

    [[noreturn]] void FailTwice() {
        throw EWatchRuleUnusable(Head() + "[" + Section + "] appears twice." + std::string(Advice));
    }

    std::string Name;

private:
    int ReadNumber(std::string_view Key, int Least, int Most, int Default, std::string_view Allowed) {
        const std::string Text = Settings.ReadString(Section, Key, MissingValue);
        if (Text == MissingValue)
            return Default;
        std::int32_t Value = 0;
        if (TryStrToWholeNumber(Text, Value) && Value >= Least && Value <= Most)
            return Value;
        Fail(Key, "is not " + std::string(Allowed));
        return Default;
    }

    // Problem follows the key and its value, as a clause or as a clause and a finished sentence.
    void Fail(std::string_view Key, const std::string& Problem) {
        if (!Strict)
            return;
        std::string Message = Head() + "\"" + std::string(Key) + "=" + Settings.ReadString(Section, Key, "") +
                              "\" in [" + Section + "] " + Problem;
        if (!Message.ends_with('.'))
            Message += '.';
        throw EWatchRuleUnusable(Message + std::string(Advice));
    }

    std::string Head() const {
        const std::string Rule = Name.empty() ? "A rule" : "The rule \"" + Name + "\"";
        return Rule + " in \"" + Settings.FilePath() + "\" cannot be used: ";
    }

    const TSettings& Settings;
    std::string Section;
    bool Strict;
};

void CheckReadable(const TSettings& Settings) {
    if (Settings.ReadError().empty())
        return;
    std::string Message = Settings.ReadError();
    if (!Message.ends_with('.'))
        Message += '.';
    throw EWatchRuleUnusable(Message + std::string(UnreadableFileAdvice));
}

std::vector<TStoredWatchRule> ReadRules(const TSettings& Settings,
                                        const std::vector<std::string>& KnownShockerIds, bool Strict) {
    if (Strict)
        CheckReadable(Settings);
    std::vector<TStoredWatchRule> Rules;
    for (const auto& [Number, Entry] : RuleSections(Settings)) {
        TRuleReader Reader(Settings, Entry.first, Strict);
        Rules.push_back(Reader.Read(KnownShockerIds));
        // A second section of the same name would silently not count.
        if (Strict && Entry.second > 1)
            Reader.FailTwice();
    }
    return Rules;
}

// The section's lines as WriteWatchRules writes them.
std::vector<std::pair<std::string, std::string>> LinesOf(const TStoredWatchRule& Rule) {
    std::vector<std::pair<std::string, std::string>> Lines{
        {std::string(NameKey), Rule.Name},
        {std::string(TitleSearchTextKey), Rule.TitleSearchText},
        {std::string(StimulusTypeKey), std::to_string(Rule.StimulusType)},
        {std::string(IntensityKey), std::to_string(Rule.Intensity)},
        {std::string(ShockerIdsKey), JoinIds(Rule.ShockerIds)},
        {std::string(EnabledKey), Rule.Enabled ? "1" : "0"},
        {std::string(ScheduleKey), Rule.Schedule},
    };
    Lines.insert(Lines.end(), Rule.OtherKeys.begin(), Rule.OtherKeys.end());
    return Lines;
}

bool HoldsAlready(const TSettings& Settings, const std::vector<TStoredWatchRule>& Rules) {
    const auto Sections = RuleSections(Settings);
    if (Sections.size() != Rules.size())
        return false;
    std::size_t Index = 0;
    for (const auto& [Number, Entry] : Sections) {
        if (Number != Index + 1 || Entry.second != 1)
            return false;
        std::vector<std::pair<std::string, std::string>> Lines;
        for (const std::string& Key : Settings.ReadKeys(Entry.first))
            Lines.emplace_back(Key, Settings.ReadString(Entry.first, Key, ""));
        if (Lines != LinesOf(Rules[Index]))
            return false;
        ++Index;
    }
    return true;
}

} // namespace

std::string WatchRuleSection(std::size_t Index) {
    return std::string(SectionPrefix) + std::to_string(Index + 1);
}

std::vector<TStoredWatchRule> ReadWatchRules(const TSettings& Settings,
                                             const std::vector<std::string>& KnownShockerIds) {
    return ReadRules(Settings, KnownShockerIds, true);
}

std::vector<TStoredWatchRule> ReadWatchRulesToEdit(const TSettings& Settings) {
    return ReadRules(Settings, {}, false);
}

void WriteWatchRules(TSettings& Settings, const std::vector<TStoredWatchRule>& Rules) {
    if (HoldsAlready(Settings, Rules))
        return;
    for (const auto& [Number, Entry] : RuleSections(Settings))
        Settings.EraseSection(Entry.first);
    for (std::size_t Index = 0; Index < Rules.size(); ++Index)
        for (const auto& [Key, Value] : LinesOf(Rules[Index]))
            Settings.WriteString(WatchRuleSection(Index), Key, Value);
}

std::string ReadMainWindowSchedule(const TSettings& Settings) {
    CheckReadable(Settings);
    const std::string Schedule = Settings.ReadString(MainWindowSection, ScheduleKey, "");
    TRuleReader Reader(Settings, std::string(MainWindowSection), true);
    Reader.Name = MainWindowRuleName;
    Reader.CheckSchedule(ScheduleKey, Schedule);
    return Schedule;
}

std::string ReadMainWindowScheduleToEdit(const TSettings& Settings) {
    return Settings.ReadString(MainWindowSection, ScheduleKey, "");
}

void WriteMainWindowSchedule(TSettings& Settings, std::string_view Schedule) {
    const bool HasKey = Settings.ReadString(MainWindowSection, ScheduleKey, MissingValue) != MissingValue;
    if (HasKey || !Schedule.empty())
        Settings.WriteString(MainWindowSection, ScheduleKey, Schedule);
}
