#include "common/IniDocument.h"

#include "common/WholeFile.h"

#include <algorithm>

namespace {

bool IsBlank(char C) {
    return static_cast<unsigned char>(C) <= 32;
}

std::string_view Trim(std::string_view Text) {
    while (!Text.empty() && IsBlank(Text.front()))
        Text.remove_prefix(1);
    while (!Text.empty() && IsBlank(Text.back()))
        Text.remove_suffix(1);
    return Text;
}

char AsciiLower(char C) {
    return C >= 'A' && C <= 'Z' ? static_cast<char>(C - 'A' + 'a') : C;
}

std::string AsciiLower(std::string_view Text) {
    std::string Lower(Text);
    std::transform(Lower.begin(), Lower.end(), Lower.begin(), [](char C) { return AsciiLower(C); });
    return Lower;
}

bool EqualsIgnoringAsciiCase(std::string_view A, std::string_view B) {
    return A.size() == B.size() && std::equal(A.begin(), A.end(), B.begin(),
                                              [](char X, char Y) { return AsciiLower(X) == AsciiLower(Y); });
}

bool IsFindableSectionName(std::string_view Name) {
    return !Name.empty() && Name.front() != ';';
}

std::string WithoutLineBreaks(std::string_view Text) {
    std::string Result(Text);
    std::replace_if(
        Result.begin(), Result.end(), [](char C) { return C == '\r' || C == '\n'; }, ' ');
    return Result;
}

constexpr std::string_view LineEnd = "\r\n";

} // namespace

TIniDocument::TIniDocument(std::string FilePath) : Path(std::move(FilePath)) {
    if (const auto Bytes = ReadWholeFile(Path)) {
        TDecodedText Decoded = DecodeText(*Bytes);
        TextFormat = Decoded.Format;
        Parse(Decoded.Text);
    }
}

void TIniDocument::Parse(std::string_view Text) {
    bool InPreamble = false; // true once a comment line has been met before the first section
    while (!Text.empty()) {
        const std::size_t End = std::min(Text.find_first_of("\r\n"), Text.size());
        const std::string_view Line = Trim(Text.substr(0, End));
        Text.remove_prefix(std::min(End + 1, Text.size()));
        if (Line.empty())
            continue;

        if (Line.size() >= 2 && Line.front() == '[' && Line.back() == ']') {
            AddSection(std::string(Line.substr(1, Line.size() - 2)));
            continue;
        }
        const bool IsComment = Line.front() == ';';
        if (Sections.empty()) {
            InPreamble = InPreamble || IsComment;
            if (!InPreamble)
                continue;
        }
        std::vector<TLine>& Lines = Sections.empty() ? Preamble : Sections.back().Lines;
        if (IsComment) {
            Lines.push_back({true, {}, std::string(Line)});
        } else if (const std::size_t Equals = Line.find('='); Equals != std::string_view::npos) {
            Lines.push_back({false, std::string(Trim(Line.substr(0, Equals))),
                             std::string(Trim(Line.substr(Equals + 1)))});
        } else {
            Lines.push_back({false, {}, std::string(Line)});
        }
    }
}

void TIniDocument::AddSection(std::string Name) {
    if (IsFindableSectionName(Name))
        SectionIndex.try_emplace(AsciiLower(Name), Sections.size());
    Sections.push_back({std::move(Name), {}});
}

const TIniDocument::TSection* TIniDocument::FindSection(std::string_view Name) const {
    if (!IsFindableSectionName(Name))
        return nullptr;
    const auto Found = SectionIndex.find(AsciiLower(Name));
    return Found == SectionIndex.end() ? nullptr : &Sections[Found->second];
}

TIniDocument::TSection* TIniDocument::FindSection(std::string_view Name) {
    return const_cast<TSection*>(static_cast<const TIniDocument&>(*this).FindSection(Name));
}

std::string TIniDocument::ReadString(std::string_view Section, std::string_view Key,
                                     std::string_view Default) const {
    if (const TSection* Found = FindSection(Section); Found && !Key.empty())
        for (const TLine& Line : Found->Lines)
            if (!Line.IsComment && EqualsIgnoringAsciiCase(Line.Key, Key))
                return Line.Value;
    return std::string(Default);
}

void TIniDocument::WriteString(std::string_view Section, std::string_view Key, std::string_view Value) {
    if (Section.empty() || Key.empty())
        return;
    const std::string CleanSection = WithoutLineBreaks(Section);
    const std::string CleanKey = WithoutLineBreaks(Key);
    const std::string CleanValue = WithoutLineBreaks(Value);
    TSection* Target = FindSection(CleanSection);
    if (!Target) {
        AddSection(CleanSection);
        Target = &Sections.back();
    }
    for (TLine& Line : Target->Lines) {
        if (!Line.IsComment && EqualsIgnoringAsciiCase(Line.Key, CleanKey)) {
            if (Line.Value != CleanValue) {
                Line.Value = CleanValue;
                Dirty = true;
            }
            return;
        }
    }
    Target->Lines.push_back({false, CleanKey, CleanValue});
    Dirty = true;
}

std::vector<std::string> TIniDocument::ReadSections() const {
    std::vector<std::string> Names;
    Names.reserve(Sections.size());
    for (const TSection& Section : Sections)
        if (Section.Name.empty() || Section.Name.front() != ';')
            Names.push_back(Section.Name);
    return Names;
}

void TIniDocument::EraseAllSections() {
    if (!Sections.empty() || !Preamble.empty())
        Dirty = true;
    Preamble.clear();
    Sections.clear();
    SectionIndex.clear();
}

std::string TIniDocument::ToBytes() const {
    std::string Text;
    const auto AppendLines = [&Text](const std::vector<TLine>& Lines) {
        for (const TLine& Line : Lines) {
            if (!Line.IsComment)
                Text.append(Line.Key).append("=");
            Text.append(Line.Value).append(LineEnd);
        }
    };
    AppendLines(Preamble);
    for (std::size_t Index = 0; Index < Sections.size(); ++Index) {
        if (Index > 0)
            Text.append(LineEnd);
        Text.append("[").append(Sections[Index].Name).append("]").append(LineEnd);
        AppendLines(Sections[Index].Lines);
    }
    return EncodeText(Text, TextFormat);
}

void TIniDocument::UpdateFile() {
    WriteWholeFileAtomically(Path, ToBytes());
    Dirty = false;
}
