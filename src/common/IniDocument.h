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
// the last line. Writes change the document only; UpdateFile puts it on disk.
class TIniDocument {
public:
    // Reads the file at FilePath (UTF-8 text) when it exists; a missing file gives an empty document.
    // Raises "Unable to open file "<path>": <reason>" when the file exists but cannot be read, or is larger
    // than MaxWholeFileBytes.
    explicit TIniDocument(std::string FilePath);

    const std::string& FilePath() const { return Path; }
    const TTextFormat& Format() const { return TextFormat; }

    std::string ReadString(std::string_view Section, std::string_view Key, std::string_view Default) const;
    // Replaces the value of the key, or adds the key at the end of the section, or adds the section at the
    // end of the document. Does nothing when Section or Key is empty. Line breaks in the texts would
    // split the line in the file, so each becomes a space.
    void WriteString(std::string_view Section, std::string_view Key, std::string_view Value);
    // Every section's name in file order, duplicates included, except those that begin with ";".
    std::vector<std::string> ReadSections() const;
    // Removes all sections, and with them every comment and stray line.
    void EraseAllSections();

    // Writes the whole document to its file, atomically; see WriteWholeFileAtomically for the errors.
    void UpdateFile();
    // True when a write changed the document since it was read or last written to its file.
    bool HasUnsavedChanges() const { return Dirty; }

    // The bytes that UpdateFile writes.
    std::string ToBytes() const;

private:
    struct TLine {
        bool IsComment = false; // the whole line is in Value
        std::string Key;        // empty for stray lines, whose text is in Value
        std::string Value;
    };
    struct TSection {
        std::string Name;
        std::vector<TLine> Lines;
    };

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
