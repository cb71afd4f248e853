#include "settings/WatchRuleSections.h"

#include "common/AsciiCase.h"
#include "common/RuleText.h"
#include "common/WholeNumber.h"
#include "schedule/Schedule.h"

#include <algorithm>
#include <array>
#include <map>
#include <stdexcept>

namespace {

constexpr std::string_view SectionPrefix = "Rule";
// A rule's section is numbered from 1 to 999999: six digits at most, as files have always been read.
constexpr std::size_t MostSectionDigits = 6;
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
constexpr std::string_view SectionNameAdvice = " Correct the section's name in the file.";

bool IsKnownKey(std::string_view Key) {
    return std::any_of(KnownKeys.begin(), KnownKeys.end(),
                       [Key](std::string_view Known) { return EqualsIgnoringAsciiCase(Known, Key); });
}

bool IsDigit(char C) {
    return C >= '0' && C <= '9';
}

// A section named "Rule" and digits is meant as a rule's; it is one when the digits are a whole number from 1
// to 999999 written without leading zeros. Other names ("Rules", "Rule1a") belong to no rule.
struct TSectionNumber {
    bool MeantAsRule = false;
    std::size_t Number = 0; // 0 for a section meant as a rule's whose number cannot be used
};

TSectionNumber RuleNumber(std::string_view Section) {
    if (Section.size() <= SectionPrefix.size() ||
        !EqualsIgnoringAsciiCase(Section.substr(0, SectionPrefix.size()), SectionPrefix))
        return {};
    const std::string_view Digits = Section.substr(SectionPrefix.size());
    if (!std::all_of(Digits.begin(), Digits.end(), IsDigit))
        return {};
    if (Digits.front() == '0' || Digits.size() > MostSectionDigits)
        return {true, 0};
    return {true, std::stoul(std::string(Digits))};
}

struct TRuleSections {
    // The rule sections in the order of their numbers, each once (its first name), with how often the
    // file has it.
    std::map<std::size_t, std::pair<std::string, int>> Numbered;
    // The sections meant as rules' whose numbers cannot be used, in file order.
    std::vector<std::string> Misnumbered;
};

TRuleSections FindRuleSections(const TIniDocument& Document) {
    TRuleSections Found;
    for (const std::string& Section : Document.ReadSections()) {
        const TSectionNumber Number = RuleNumber(Section);
        if (!Number.MeantAsRule)
            continue;
        if (Number.Number == 0) {
            Found.Misnumbered.push_back(Section);
            continue;
        }
        auto& Entry = Found.Numbered[Number.Number];
        if (Entry.second++ == 0)
            Entry.first = Section;
    }
    return Found;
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

// Reads one section. The strict reader raises at the first problem; the one to edit (Problems given) adds
// each to Problems and goes on.
class TRuleReader {
public:
    TRuleReader(const TIniDocument& Document, std::string Section, std::vector<std::string>* Problems)
        : Document(Document), Section(std::move(Section)), Problems(Problems),
          Name(Document.ReadString(this->Section, NameKey, "")) {}

    // KnownShockerIds null checks no shocker against the list.
    TStoredWatchRule Read(const std::vector<std::string>* KnownShockerIds) {
        TStoredWatchRule Rule;
        Rule.Name = Name;
        Rule.TitleSearchText = Document.ReadString(Section, TitleSearchTextKey, "");
        if (Rule.TitleSearchText.empty())
            Fail(TitleSearchTextKey, "has no text to find; a rule needs one");
        else if (IsBlankRuleText(Rule.TitleSearchText))
            Fail(TitleSearchTextKey, "holds blanks only, which find nothing; a rule needs a text to find");
        Rule.StimulusType = static_cast<TStimulusType>(
            ReadNumber(StimulusTypeKey, 0, static_cast<int>(StimulusTypeNames.size()) - 1, Rule.StimulusType,
                       "0 (Vibrate), 1 (Zap) or 2 (Beep)"));
        Rule.Intensity =
            ReadNumber(IntensityKey, TStoredWatchRule::MinIntensity, TStoredWatchRule::MaxIntensity,
                       Rule.Intensity, "a whole number from 1 to 100");
        Rule.ShockerIds = SplitIds(Document.ReadString(Section, ShockerIdsKey, ""));
        CheckShockers(Rule.ShockerIds, KnownShockerIds);
        Rule.Enabled = ReadNumber(EnabledKey, 0, 1, 1, "0 or 1") == 1;
        Rule.Schedule = Document.ReadString(Section, ScheduleKey, "");
        CheckSchedule(ScheduleKey, Rule.Schedule);
        for (const std::string& Key : Document.ReadKeys(Section))
            if (!IsKnownKey(Key))
                Rule.OtherKeys.emplace_back(Key, Document.ReadString(Section, Key, ""));
        return Rule;
    }

    void CheckSchedule(std::string_view Key, const std::string& Text) {
        try {
            TSchedule::Parse(Text);
        } catch (const EScheduleError& Error) {
            Fail(Key, "cannot be read. " + std::string(Error.what()));
        }
    }

    void FailTwice() { Report("[" + Section + "] appears twice", "; only the first is shown here", Advice); }

    void FailMisnumbered() {
        Report("its section [" + Section +
                   "] is not numbered as a rule's: a whole number from 1 to 999999 without leading zeros, "
                   "like [Rule1]",
               "; it is not shown here", SectionNameAdvice);
    }

    void SetName(std::string RuleName) { Name = std::move(RuleName); }

private:
    void CheckShockers(const std::vector<std::string>& Ids, const std::vector<std::string>* KnownShockerIds) {
        if (Ids.empty())
            return Fail(ShockerIdsKey, "names no shocker; a rule needs at least one");
        for (auto Id = Ids.begin(); Id != Ids.end(); ++Id) {
            if (KnownShockerIds &&
                std::find(KnownShockerIds->begin(), KnownShockerIds->end(), *Id) == KnownShockerIds->end())
                return Fail(ShockerIdsKey,
                            "names the shocker \"" + *Id + "\", which is not in the shocker list");
            // Each listing would get a stimulus of its own at every match.
            if (std::find(Ids.begin(), Id, *Id) != Id)
                return Fail(ShockerIdsKey, "names the shocker \"" + *Id +
                                               "\" twice; a rule sends each of its shockers one "
                                               "stimulus per match");
        }
    }

    int ReadNumber(std::string_view Key, int Least, int Most, int Default, std::string_view Allowed) {
        const std::string Text = Document.ReadString(Section, Key, MissingValue);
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
        Report("\"" + std::string(Key) + "=" + Document.ReadString(Section, Key, "") + "\" in [" + Section +
                   "] " + Problem,
               "", Advice);
    }

    // The dialog's list of problems gets Message and EditTail; the strict reader raises with Message and
    // StrictAdvice.
    void Report(std::string Message, std::string_view EditTail, std::string_view StrictAdvice) {
        if (Problems) {
            Message += EditTail;
            if (!Message.ends_with('.'))
                Message += '.';
            Problems->push_back((Name.empty() ? "" : "The rule \"" + Name + "\": ") + Message);
            return;
        }
        if (!Message.ends_with('.'))
            Message += '.';
        const std::string Rule = Name.empty() ? "A rule" : "The rule \"" + Name + "\"";
        throw EWatchRuleUnusable(Rule + " in \"" + Document.FilePath() + "\" cannot be used: " + Message +
                                 std::string(StrictAdvice));
    }

    const TIniDocument& Document;
    std::string Section;
    std::vector<std::string>* Problems;
    std::string Name;
};

// Problems null reads strictly.
std::vector<TStoredWatchRule> ReadRules(const TIniDocument& Document,
                                        const std::vector<std::string>* KnownShockerIds,
                                        std::vector<std::string>* Problems) {
    const TRuleSections Sections = FindRuleSections(Document);
    // A section that is not read would leave out a rule its author meant to be watched.
    for (const std::string& Section : Sections.Misnumbered)
        TRuleReader(Document, Section, Problems).FailMisnumbered();
    std::vector<TStoredWatchRule> Rules;
    for (const auto& [Number, Entry] : Sections.Numbered) {
        TRuleReader Reader(Document, Entry.first, Problems);
        Rules.push_back(Reader.Read(KnownShockerIds));
        // A second section of the same name would silently not count.
        if (Entry.second > 1)
            Reader.FailTwice();
    }
    return Rules;
}

// The section's lines as a rule is written.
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

} // namespace

std::string WatchRuleSection(std::size_t Index) {
    return std::string(SectionPrefix) + std::to_string(Index + 1);
}

std::vector<TStoredWatchRule> ReadWatchRules(const TIniDocument& Document,
                                             const std::vector<std::string>& KnownShockerIds) {
    return ReadRules(Document, &KnownShockerIds, nullptr);
}

TWatchRulesToEdit ReadWatchRulesToEdit(const TIniDocument& Document) {
    TWatchRulesToEdit Read;
    Read.Rules = ReadRules(Document, nullptr, &Read.Problems);
    return Read;
}

void WriteWatchRules(TIniDocument& Document, const std::vector<TEditedWatchRule>& Rules) {
    const TRuleSections Sections = FindRuleSections(Document);
    std::vector<std::string> Names;
    std::vector<std::size_t> Numbers;
    for (const auto& [Number, Entry] : Sections.Numbered) {
        Names.push_back(Entry.first);
        Numbers.push_back(Number);
    }
    const std::vector<TStoredWatchRule> Shown = ReadWatchRulesToEdit(Document).Rules;

    std::vector<bool> Taken(Names.size());
    bool Unchanged = Rules.size() == Names.size();
    for (std::size_t Index = 0; Index < Rules.size(); ++Index) {
        const int Origin = Rules[Index].Origin;
        if (Origin < -1 || Origin >= static_cast<int>(Names.size()) ||
            (Origin >= 0 && Taken[static_cast<std::size_t>(Origin)]))
            throw std::invalid_argument("The rule \"" + Rules[Index].Rule.Name +
                                        "\" was not read from the rules being written.");
        if (Origin >= 0)
            Taken[static_cast<std::size_t>(Origin)] = true;
        Unchanged = Unchanged && Origin == static_cast<int>(Index) && Rules[Index].Rule == Shown[Index];
    }
    // Not even renumbered: a file whose numbers have gaps keeps them.
    if (Unchanged)
        return;

    // Taken before any section changes: a rule may move into the section of one that comes later.
    std::vector<TIniDocument::TSectionBody> Bodies;
    for (const std::string& Name : Names)
        Bodies.push_back(Document.ReadSectionBody(Name));
    for (std::size_t Index = 0; Index < Rules.size(); ++Index) {
        const std::string Target = WatchRuleSection(Index);
        const TStoredWatchRule& Rule = Rules[Index].Rule;
        std::vector<std::pair<std::string, std::string>> Before;
        if (Rules[Index].Origin >= 0) {
            const auto Origin = static_cast<std::size_t>(Rules[Index].Origin);
            if (Numbers[Origin] != Index + 1)
                Document.WriteSectionBody(Target, Bodies[Origin]);
            Before = LinesOf(Shown[Origin]);
        } else {
            Document.WriteSectionBody(Target, {});
        }
        for (const auto& Line : LinesOf(Rule))
            if (std::find(Before.begin(), Before.end(), Line) == Before.end())
                Document.WriteString(Target, Line.first, Line.second);
    }
    for (std::size_t Index = 0; Index < Names.size(); ++Index)
        if (Numbers[Index] > Rules.size())
            Document.EraseSection(Names[Index]);
}

std::string ReadMainWindowSchedule(const TIniDocument& Document) {
    const std::string Schedule = Document.ReadString(MainWindowSection, ScheduleKey, "");
    TRuleReader Reader(Document, std::string(MainWindowSection), nullptr);
    Reader.SetName(std::string(MainWindowRuleName));
    Reader.CheckSchedule(ScheduleKey, Schedule);
    return Schedule;
}
