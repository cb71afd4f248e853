// Any settings file, and a few of the Rules dialog's changes to its rules: reading never raises but what
// the strict reader raises on is named among the problems; the rules written read back as the dialog had
// them; the sections of other parts and every rule that kept its number and values keep their lines; and
// writing the rules just read changes nothing.
//
// The input is a count N (its low four bits), then N changes of two bytes each, then the file's bytes.
#include "FuzzCheck.h"

#include "common/IniDocument.h"
#include "settings/WatchRuleList.h"
#include "settings/WatchRuleSections.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

bool EqualsIgnoringCase(std::string_view A, std::string_view B) {
    const auto Lower = [](char C) { return C >= 'A' && C <= 'Z' ? static_cast<char>(C - 'A' + 'a') : C; };
    return A.size() == B.size() &&
           std::equal(A.begin(), A.end(), B.begin(), [&](char X, char Y) { return Lower(X) == Lower(Y); });
}

// The number of a rule's section ("Rule" and 1 to 999999 without leading zeros), or 0.
std::size_t RuleNumber(std::string_view Section) {
    if (Section.size() < 5 || Section.size() > 10 || !EqualsIgnoringCase(Section.substr(0, 4), "Rule") ||
        Section[4] == '0')
        return 0;
    std::size_t Number = 0;
    for (char C : Section.substr(4)) {
        if (C < '0' || C > '9')
            return 0;
        Number = Number * 10 + static_cast<std::size_t>(C - '0');
    }
    return Number;
}

// The rule sections by number, each by its first name.
std::map<std::size_t, std::string> RuleSections(const TIniDocument& Document) {
    std::map<std::size_t, std::string> Sections;
    for (const std::string& Section : Document.ReadSections())
        if (const std::size_t Number = RuleNumber(Section))
            Sections.try_emplace(Number, Section);
    return Sections;
}

// One of the dialog's changes to List, as the two bytes Kind and Argument pick it.
void Change(TWatchRuleList& List, std::uint8_t Kind, std::uint8_t Argument) {
    const int Row = List.Count() > 1 ? 1 + Argument % (List.Count() - 1) : 0;
    const std::string Number = std::to_string(Argument);
    switch (Kind % 6) {
    case 0:
        List.Remove(Row);
        return;
    case 1:
        List.MoveUp(Row);
        return;
    case 2:
        List.MoveDown(Row);
        return;
    case 3:
        if (Row > 0)
            List.SetEnabled(Row, !List[Row].Enabled);
        return;
    case 4: {
        if (Row == 0)
            return;
        TStoredWatchRule Rule = List[Row];
        switch (Kind / 6 % 6) {
        case 0:
            Rule.Intensity = 1 + Argument % 100;
            break;
        case 1:
            Rule.StimulusType = static_cast<TStimulusType>(Argument % 3);
            break;
        case 2:
            Rule.Name = "Name " + Number;
            break;
        case 3:
            Rule.TitleSearchText = "Text " + Number;
            break;
        case 4:
            Rule.ShockerIds = {"{S" + std::to_string(Argument % 3) + "}"};
            break;
        default:
            Rule.Schedule = Argument % 2 ? "Mon 10:00-12:00" : "";
            break;
        }
        List.Replace(Row, Rule);
        return;
    }
    default: {
        TStoredWatchRule Rule;
        Rule.Name = "New " + Number;
        Rule.TitleSearchText = "Found " + Number;
        Rule.ShockerIds = {"{S0}"};
        List.Add(Rule);
        return;
    }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    if (Size == 0)
        return 0;
    const std::size_t Changes = std::min<std::size_t>(Data[0] & 15, (Size - 1) / 2);
    const std::uint8_t* Bytes = Data + 1 + 2 * Changes;
    TIniDocument Document;
    try {
        Document = TIniDocument::FromBytes("settings.dat",
                                           std::string_view(reinterpret_cast<const char*>(Bytes),
                                                            static_cast<std::size_t>(Data + Size - Bytes)));
    } catch (const std::runtime_error&) {
        return 0; // text that does not decode is never read on
    }

    // The strict reader, knowing every shocker named, raises exactly where the dialog names a problem.
    const TWatchRulesToEdit Read = ReadWatchRulesToEdit(Document);
    std::vector<std::string> Ids;
    for (const TStoredWatchRule& Rule : Read.Rules)
        Ids.insert(Ids.end(), Rule.ShockerIds.begin(), Rule.ShockerIds.end());
    try {
        FUZZ_CHECK(ReadWatchRules(Document, Ids) == Read.Rules);
        FUZZ_CHECK(Read.Problems.empty());
    } catch (const EWatchRuleUnusable&) {
        FUZZ_CHECK(!Read.Problems.empty());
    }

    TWatchRuleList List(TStoredWatchRule(), Read.Rules);
    for (std::size_t Index = 0; Index < Changes; ++Index)
        Change(List, Data[1 + 2 * Index], Data[2 + 2 * Index]);

    const TIniDocument Before = Document;
    const std::map<std::size_t, std::string> Sections = RuleSections(Before);
    std::vector<std::size_t> Numbers;
    for (const auto& Entry : Sections)
        Numbers.push_back(Entry.first);
    WriteWatchRules(Document, List.EditedRules());

    // Read again from the bytes, the rules are those of the dialog.
    const TIniDocument Written = TIniDocument::FromBytes("settings.dat", Document.ToBytes());
    const TWatchRulesToEdit Again = ReadWatchRulesToEdit(Written);
    FUZZ_CHECK(Again.Rules == List.OtherRules());

    // What did not change keeps its lines: the other sections, and the rules that kept number and values.
    for (const std::string& Section : Before.ReadSections())
        if (RuleNumber(Section) == 0)
            FUZZ_CHECK(Written.ReadSectionBody(Section) == Before.ReadSectionBody(Section));
    const std::vector<TEditedWatchRule>& Edited = List.EditedRules();
    bool Unchanged = Edited.size() == Read.Rules.size();
    for (std::size_t Index = 0; Index < Edited.size(); ++Index) {
        const int Origin = Edited[Index].Origin;
        const bool Same = Origin >= 0 && Edited[Index].Rule == Read.Rules[static_cast<std::size_t>(Origin)];
        if (Same && Numbers[static_cast<std::size_t>(Origin)] == Index + 1)
            FUZZ_CHECK(Written.ReadSectionBody(WatchRuleSection(Index)) ==
                       Before.ReadSectionBody(Sections.at(Index + 1)));
        Unchanged = Unchanged && Same && Origin == static_cast<int>(Index);
    }
    if (Unchanged)
        FUZZ_CHECK(Document.ToBytes() == Before.ToBytes());

    // OK without a change, once more, writes nothing.
    TIniDocument Rewritten = Written;
    const TWatchRuleList Reread(TStoredWatchRule(), Again.Rules);
    WriteWatchRules(Rewritten, Reread.EditedRules());
    FUZZ_CHECK(Rewritten.ToBytes() == Written.ToBytes());
    return 0;
}
