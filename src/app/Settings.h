#pragma once

#include "common/IniDocument.h"

#include <string>
#include <string_view>

// The program's own preferences, kept in "settings.dat" beside the shocker list file. The whole file is
// read at construction; changes stay in memory until Save, and whatever was not understood (other
// sections, keys, comment lines) is written back in its place.
class TSettings {
public:
    // A missing file or data folder is normal and gives the defaults; nothing is created on disk. A file
    // that cannot be read gives the defaults too, and ReadError says why.
    TSettings();
    // Writes changes not yet saved. A destructor cannot raise, so a failure here is dropped: the document
    // only holds what the program can learn again (the welcome is shown once more).
    ~TSettings();
    TSettings(const TSettings&) = delete;
    TSettings& operator=(const TSettings&) = delete;

    // Why the file could not be read at construction ("Unable to open file ..."), or empty when it was.
    const std::string& ReadError() const { return ReadErrorText; }

    // True while the welcome message is still due: when the value is missing or empty, or begins with "1".
    bool ShowWelcomeMessage() const;
    void SetShowWelcomeMessage(bool Value);

    // The settings of the program's other parts, each kept in a section of its own (see TIniDocument).
    std::string ReadString(std::string_view Section, std::string_view Key, std::string_view Default) const;
    void WriteString(std::string_view Section, std::string_view Key, std::string_view Value);

    // Writes the whole document, creating the data folder first; raises the file writer's error. A file
    // that could not be read is read again first and never written over while it still cannot be: what
    // it holds would be lost. Then the save raises, saying so.
    void Save();

private:
    TIniDocument IniFile;
    std::string ReadErrorText;
};
