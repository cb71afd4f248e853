#pragma once

#include "common/IniDocument.h"

// The program's own preferences, kept in "settings.dat" beside the shocker list file. The whole file is
// read at construction; changes stay in memory until Save, and whatever was not understood (other
// sections, keys, comment lines) is written back in its place.
class TSettings {
public:
    // A missing file or data folder is normal and gives the defaults; nothing is created on disk.
    TSettings();
    // Writes changes not yet saved. A destructor cannot raise, so a failure here is dropped: the document
    // only holds what the program can learn again (the welcome is shown once more).
    ~TSettings();
    TSettings(const TSettings&) = delete;
    TSettings& operator=(const TSettings&) = delete;

    // True while the welcome message is still due: when the value is missing or empty, or begins with "1".
    bool ShowWelcomeMessage() const;
    void SetShowWelcomeMessage(bool Value);

    // Writes the whole document, creating the data folder first; raises the file writer's error.
    void Save();

private:
    TIniDocument IniFile;
};
