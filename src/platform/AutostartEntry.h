#pragma once

#include <optional>
#include <string>

// The desktop's own record that starts the running executable, with "--minimized", when the user logs in:
// an XDG autostart file ("<autostart folder>/nudgekit.desktop") on Linux, a value "Nudgekit" under
// HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Run on Windows. Nothing of it is kept
// elsewhere: whether it exists is asked of the system each time.
class TAutostartEntry {
public:
    // The program's own entry.
    TAutostartEntry();
    // An entry of another name (a file name without ".desktop", or a value name), for tests.
    explicit TAutostartEntry(std::string Name);
    // The same, for the program file Program as the system names the running one: on Linux, a file
    // replaced or removed since it started reads as "<path> (deleted)".
    TAutostartEntry(std::string Name, std::string Program);

    bool Exists() const;
    // True when the entry exists and starts this program file, which is still there. One left behind by a
    // copy in another place, or naming a file an update removed, is not this program's.
    bool NamesThisProgram() const;
    // Writes the entry for the running executable, replacing one that is there. Raises a finished sentence
    // that names the file or the value, and one when the program file no longer exists where it was
    // started from (an update replaced or moved it): an entry would start nothing, or an old copy.
    void Create() const;
    // Nothing to do when it is gone already. Raises as Create does.
    void Remove() const;

private:
    // The program file as the system names it.
    std::string ProgramFile() const;

    std::string Name;
    std::optional<std::string> Program; // none: the running executable
};

// What Create raises when the program file at Path is gone.
inline std::string ProgramFileGoneMessage(const std::string& Path) {
    return "Nudgekit cannot start when you log in: its program file \"" + Path +
           "\" is no longer there, as after an update or a move. Start Nudgekit again from where it is now, "
           "then choose this once more.";
}
