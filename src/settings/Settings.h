#pragma once

#include "common/IniDocument.h"
#include "settings/BackgroundFileWriter.h"
#include "settings/GuardRailOptions.h"
#include "settings/WarnFirstOptions.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The limits (or the warning before a zap) are in settings.dat but cannot be used; what() names the file, the
// key and the reason, and how to go on.
class ELimitsUnusable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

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

    // The limits on stimuli from matches, section "GuardRails" (see GuardRailKeys): a missing key gives
    // that limit's default, which is off. The limits fail closed: a value that is there but is not a whole
    // number in its range, or a file that could not be read (ReadError), raises a finished message that
    // names the file, the key and the reason and says how to go on; no limit is then taken as off.
    TGuardRailOptions GuardRailOptions() const;
    // The same for the Options dialog, where the user corrects them: a value that cannot be used gives its
    // limit's default instead of raising, and a file that could not be read gives the defaults.
    TGuardRailOptions GuardRailOptionsToEdit() const;
    void SetGuardRailOptions(const TGuardRailOptions& Options);
    // Writes only the limits whose value differs from Shown, what the Options dialog showed for them: a
    // limit the user left alone keeps its text in the file, even one that cannot be used.
    void SetGuardRailOptions(const TGuardRailOptions& Options, const TGuardRailOptions& Shown);
    // "Warn before a zap" (see WarnFirstOptions.h), read and checked as the limits are: a missing key gives
    // its default, a value that cannot be used raises (or, for the Options dialog, gives its default).
    TWarnFirstOptions WarnFirstOptions() const;
    TWarnFirstOptions WarnFirstOptionsToEdit() const;
    void SetWarnFirstOptions(const TWarnFirstOptions& Options);
    void SetWarnFirstOptions(const TWarnFirstOptions& Options, const TWarnFirstOptions& Shown);
    // Why values of the limits or of the warning cannot be used, one finished sentence each (the file that
    // cannot be read, or a key with its text and the values it takes); empty when all can be used.
    std::vector<std::string> OptionsProblems() const;
    // When the stimuli counted by the caps were sent (seconds since 1970), so that a restart does not
    // reset the caps; what cannot be read is left out.
    std::vector<std::int64_t> GuardRailSends() const;
    void SetGuardRailSends(const std::vector<std::int64_t>& Seconds);
    // When the last stimulus from a match was sent (seconds since 1970), so that a restart does not end the
    // cooldown; none when it is missing or cannot be read.
    std::optional<std::int64_t> GuardRailLastSend() const;
    void SetGuardRailLastSend(std::int64_t Seconds);
    // The settings of the program's other parts, each kept in a section of its own (see TIniDocument).
    std::string ReadString(std::string_view Section, std::string_view Key, std::string_view Default) const;
    void WriteString(std::string_view Section, std::string_view Key, std::string_view Value);
    std::vector<std::string> ReadSections() const { return IniFile.ReadSections(); }
    std::vector<std::string> ReadKeys(std::string_view Section) const { return IniFile.ReadKeys(Section); }
    // The document as it is now, for the parts that read whole sections (the watch rules).
    const TIniDocument& Document() const { return IniFile; }
    // Lets Change rewrite whole sections (the watch rules move their sections' lines). Reading the file again
    // before the next save keeps only the changes made key by key, so save right after.
    void ChangeSections(const std::function<void(TIniDocument&)>& Change);
    // Where the file is, for messages about what it holds.
    const std::string& FilePath() const { return IniFile.FilePath(); }

    // Reads a file that could not be read once more: it may have been corrected or removed since. Once it
    // reads, what was set since joins what it holds, as if it had been read at the start, and ReadError is
    // empty; while it still cannot be read, ReadError says why now. True when the file has been read.
    bool ReadAgain();
    // Reads the file once more even when it was read, as the Options dialog does when it opens: the file
    // may have been edited since. Changes not yet saved stay over what it holds. While it cannot be read,
    // ReadError says why, the document keeps what it held, and the limits do not read (they fail closed).
    bool ReadFileAgain();
    // True when a change has not been written to the file yet.
    bool HasUnsavedChanges() const { return !UnsavedKeys.empty() || SectionsChanged; }

    // Writes the whole document, creating the data folder first; raises the file writer's error. A file
    // that could not be read is read again first and never written over while it still cannot be: what
    // it holds would be lost. Then the save raises, saying so.
    void Save();
    // The same on Writer's thread, returning at once; Save waits for such a write first, so that an
    // older one never lands after it. False, writing nothing, when the file cannot be read (see Save).
    bool SaveInBackground(TBackgroundFileWriter& Writer);

private:
    TIniDocument IniFile;
    // The writer that a background save used last; Save waits for it.
    TBackgroundFileWriter* LastWriter = nullptr;
    // The readers raise on a value that cannot be used when Problems is null; otherwise they add why to it
    // and give that value's default.
    TGuardRailOptions ReadGuardRailOptions(std::vector<std::string>* Problems) const;
    TWarnFirstOptions ReadWarnFirstOptions(std::vector<std::string>* Problems) const;
    // The whole number at Key, Default when it is missing; one outside Least..Most (or, with Allowed, not one
    // it accepts) cannot be used.
    int ReadCheckedNumber(std::string_view Section, std::string_view Key, int Least, int Most, int Default,
                          std::vector<std::string>* Problems, std::string_view AllowedText = {},
                          bool (*Allowed)(int) = nullptr) const;
    void CheckReadable() const;
    // Every change goes through here, so that reading the file again keeps the changes not yet saved.
    void Write(std::string_view Section, std::string_view Key, std::string_view Value);
    bool ReadFile();
    std::string ReadErrorText;
    // Section and key of each change since the file was last read or written.
    std::vector<std::pair<std::string, std::string>> UnsavedKeys;
    // True when ChangeSections changed the document since it was last written.
    bool SectionsChanged = false;
};
