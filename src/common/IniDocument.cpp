#include "common/IniDocument.h"

#include "common/AsciiCase.h"
#include "common/Blanks.h"
#include "common/FileErrors.h"

#include <algorithm>
#include <stdexcept>

namespace {

bool IsFindableSectionName(std::string_view Name) {
    return !Name.empty() && Name.front() != ';';
}

bool HasLineBreak(std::string_view Text) {
    return Text.find_first_of("\r\n") != std::string_view::npos;
}

// Why the reader would not give back Section and Key as they are written, or nothing when it would.
const char* WhyUnwritable(std::string_view Section, std::string_view Key) {
    if (Section.empty())
        return "a section needs a name";
    if (Section.front() == ';')
        return "a section whose name begins with \";\" is a comment";
    if (Key.empty())
        return "a key needs a name";
    if (HasLineBreak(Section) || HasLineBreak(Key))
        return "a name cannot hold a line break";
    if (Key.find('=') != std::string_view::npos)
        return "a key cannot hold \"=\", which ends it";
    if (Key.front() == ';' || Key.front() == '[')
        return "a key that begins with \";\" or \"[\" reads as a comment or a section";
    if (IsBlank(Key.front()) || IsBlank(Key.back()))
        return "a key cannot begin or end with a blank, which reading removes";
    return nullptr;
}

std::string WithoutLineBreaks(std::string_view Text) {
    std::string Result(Text);
    std::replace_if(
        Result.begin(), Result.end(), [](char C) { return C == '\r' || C == '\n'; }, ' ');
    return Result;
}

constexpr std::string_view LineEnd = "\r\n";

} // namespace

TIniDocument TIniDocument::FromBytes(std::string FilePath, std::string_view Bytes) {
    TIniDocument Document;
    Document.Path = std::move(FilePath);
    Document.Decode(Bytes);
    return Document;
}

void TIniDocument::Decode(std::string_view Bytes) {
    TDecodedText Decoded = DecodeText(Bytes);
    // Reading on would replace what did not decode, and a rewrite would then lose it for good.
    if (Decoded.Damaged)
        throw std::runtime_error(OpenFileErrorMessage(
            Path, Decoded.Format.Encoding == teUtf8 ? "It is not UTF-8 text" : "It is not UTF-16 text"));
    TextFormat = Decoded.Format;
    Parse(Decoded.Text);
}

void TIniDocument::Parse(std::string_view Text) {
    bool InPreamble = false; // true once a comment line has been met before the first section
    while (!Text.empty()) {
        const std::size_t End = std::min(Text.find_first_of("\r\n"), Text.size());
        const std::string_view Line = TrimBlanks(Text.substr(0, End));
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
            Lines.push_back({false, std::string(TrimBlanks(Line.substr(0, Equals))),
                             std::string(TrimBlanks(Line.substr(Equals + 1)))});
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
    if (const char* Why = WhyUnwritable(Section, Key))
        throw std::runtime_error("The setting \"" + std::string(Key) + "\" of \"" + std::string(Section) +
                                 "\" cannot be written to \"" + Path + "\": " + Why + ".");
    const std::string CleanValue = WithoutLineBreaks(Value);
    TSection* Target = FindSection(Section);
    if (!Target) {
        AddSection(std::string(Section));
        Target = &Sections.back();
    }
    for (TLine& Line : Target->Lines) {
        if (!Line.IsComment && EqualsIgnoringAsciiCase(Line.Key, Key)) {
            if (Line.Value != CleanValue) {
                Line.Value = CleanValue;
                Dirty = true;
            }
            return;
        }
    }
    Target->Lines.push_back({false, std::string(Key), CleanValue});
    Dirty = true;
}

TIniDocument::TSectionBody TIniDocument::ReadSectionBody(std::string_view Section) const {
    TSectionBody Body;
    if (const TSection* Found = FindSection(Section))
        Body.Lines = Found->Lines;
    return Body;
}

void TIniDocument::WriteSectionBody(std::string_view Section, const TSectionBody& Body) {
    // Any key passes the check: it is the section's name that must be found again.
    if (const char* Why = WhyUnwritable(Section, "Key"))
        throw std::runtime_error("The section \"" + std::string(Section) + "\" cannot be written to \"" +
                                 Path + "\": " + Why + ".");
    TSection* Target = FindSection(Section);
    if (!Target) {
        AddSection(std::string(Section));
        Target = &Sections.back();
        Dirty = true;
    }
    if (Target->Lines != Body.Lines) {
        Target->Lines = Body.Lines;
        Dirty = true;
    }
}

std::vector<std::string> TIniDocument::ReadKeys(std::string_view Section) const {
    std::vector<std::string> Keys;
    if (const TSection* Found = FindSection(Section))
        for (const TLine& Line : Found->Lines)
            if (!Line.IsComment && !Line.Key.empty())
                Keys.push_back(Line.Key);
    return Keys;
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

void TIniDocument::EraseSection(std::string_view Section) {
    if (!FindSection(Section))
        return;
    std::erase_if(Sections, [Section](const TSection& Each) {
        return IsFindableSectionName(Each.Name) && EqualsIgnoringAsciiCase(Each.Name, Section);
    });
    SectionIndex.clear();
    for (std::size_t Index = 0; Index < Sections.size(); ++Index)
        if (IsFindableSectionName(Sections[Index].Name))
            SectionIndex.try_emplace(AsciiLower(Sections[Index].Name), Index);
    Dirty = true;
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
