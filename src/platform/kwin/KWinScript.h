#pragma once

#include <string>
#include <string_view>
#include <vector>

// The script that Nudgekit loads into KWin, addressed to BusName (our unique name on the session bus, such
// as ":1.42"). Throws std::invalid_argument when BusName is not a unique bus name, so nothing but a bus name
// can end up inside the script's text.
std::string KWinTitleScript(std::string_view BusName);

// The name under which the copy of Nudgekit with unique bus name BusName loads its script into KWin
// ("nudgekit-window-titles-1.42" for ":1.42"). The bus never hands out a unique name twice, so no two
// copies share a name, and a new start never meets its own name already loaded. Throws
// std::invalid_argument when BusName is not a unique bus name.
std::string KWinScriptName(std::string_view BusName);

// A script file in the script folder, and the unique bus name of the copy that wrote it.
struct TKWinScriptFile {
    std::string BusName;
    std::string Path;
};

// This user's script files in the script folder: those of the copies running now, and those that a copy
// which ended without removing its own (it crashed, or was killed) left behind, whose scripts KWin may
// still run.
std::vector<TKWinScriptFile> FindKWinScriptFiles();

// A file only this user can read, holding Text, for KWin to load the script from (it takes a path, and
// reads the file again when the script starts). Its name carries BusName, the unique bus name of the copy
// that writes it, so that a later start can tell whose it is (FindKWinScriptFiles). Removed when this object
// goes.
class TPrivateScriptFile {
public:
    TPrivateScriptFile(std::string_view BusName, std::string_view Text);
    ~TPrivateScriptFile();
    TPrivateScriptFile(const TPrivateScriptFile&) = delete;
    TPrivateScriptFile& operator=(const TPrivateScriptFile&) = delete;

    const std::string& Path() const { return FilePath; }

private:
    std::string FilePath;
};
