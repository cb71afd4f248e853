#pragma once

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

    bool Exists() const;
    // Writes the entry for the running executable, replacing one that is there. Raises a finished sentence
    // that names the file or the value.
    void Create() const;
    // Nothing to do when it is gone already. Raises as Create does.
    void Remove() const;

private:
    std::string Name;
};
