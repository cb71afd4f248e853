#pragma once

#include "common/TextEncoding.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// An INI-style text file held in memory: "[Section]" lines, each followed by "Key=Value" lines. Reading is
// forgiving, so a file edited by hand reads the way its author most likely meant:
// - every line is trimmed of characters with a code of 32 or less, and empty lines are ignored;
// - sections and keys are found ignoring ASCII letter case, and the first match wins; a section named by
//   the empty text or by a text that begins with ";" is never found;
// - inside a section, ";" starts a comment line, and a key line splits at its first "=", the key and value
//   both trimmed; values are literal (quotes stay);
// - a file keeps its encoding and byte-order mark when written back, as well as its comment lines, the lines
//   before the first section from its first comment line on, and stray lines without "=" (as "=" + line).
// The file is written whole: sections separated by one empty line, CR LF after every line, nothing after
// the last line. Writes change the document only; ReadIniFile and UpdateIniFile (platform/IniFile.h) take
// it from and put it on disk.
class TIniDocument {
    struct TLine {
        bool IsComment = false; // the whole line is in Value
        std::string Key;        // empty for stray lines, whose text is in Value
        std::string Value;
        bool operator==(const TLine&) const = default;
    };

public:
    // The lines of one section as the file has them (comment and stray lines too), to be put under another
    // name byte for byte.
    class TSectionBody {
    public:
        bool operator==(const TSectionBody&) const = default;

    private:
        friend class TIniDocument;
        std::vector<TLine> Lines;
    };

    // An empty document bound to no file, for an owner whose file could not be read.
    TIniDocument() = default;
    // The document that the file at FilePath gives when it holds Bytes (a missing file: none). Raises
    // "Unable to open file "<path>": <reason>" when the bytes do not decode as the text they claim to be (a
    // rewrite would lose what did not decode).
    static TIniDocument FromBytes(std::string FilePath, std::string_view Bytes);

    const std::string& FilePath() const { return Path; }
    const TTextFormat& Format() const { return TextFormat; }

    std::string ReadString(std::string_view Section, std::string_view Key, std::string_view Default) const;
    // Replaces the value of the key, or adds the key at the end of the section, or adds the section at the
    // end of the document. Line breaks in Value would split the line in the file, so each becomes a space.
    // Raises, changing nothing, when the reader would not find Section and Key again as written: an empty
    // name, a section that begins with ";", a key with "=", a key that begins with ";" or "[" or begins or
    // ends with a blank, a line break in either name.
    void WriteString(std::string_view Section, std::string_view Key, std::string_view Value);
    // The keys of the section that ReadString finds for Section, in file order; stray lines carry none.
    std::vector<std::string> ReadKeys(std::string_view Section) const;
    // Every section's name in file order, duplicates included, except those that begin with ";".
    std::vector<std::string> ReadSections() const;
    // The lines of the section that ReadString finds for Section; none when there is no such section.
    TSectionBody ReadSectionBody(std::string_view Section) const;
    // Gives the section that ReadString finds for Section the lines of Body, or adds the section with them at
    // the end of the document. Raises, changing nothing, on a name that WriteString refuses.
    void WriteSectionBody(std::string_view Section, const TSectionBody& Body);
    // Removes all sections, and with them every comment and stray line.
    void EraseAllSections();
    // Removes every section that ReadString finds for Section (duplicates too), with its lines.
    void EraseSection(std::string_view Section);

    // True when a write changed the document since it was read or last written to its file.
    bool HasUnsavedChanges() const { return Dirty; }
    // The document's bytes are now what its file holds.
    void MarkSaved() { Dirty = false; }

    // The bytes of the whole file.
    std::string ToBytes() const;

private:
    struct TSection {
        std::string Name;
        std::vector<TLine> Lines;
    };

    void Decode(std::string_view Bytes);
    void Parse(std::string_view Text);
    void AddSection(std::string Name);
    TSection* FindSection(std::string_view Name);
    const TSection* FindSection(std::string_view Name) const;

    std::string Path;
    TTextFormat TextFormat;
    std::vector<TLine> Preamble; // lines before the first section, from its first comment line on
    std::vector<TSection> Sections;
    // The first section of each findable name, by its ASCII lower-case form; keeps look-ups linear overall.
    std::unordered_map<std::string, std::size_t> SectionIndex;
    bool Dirty = false;
};
