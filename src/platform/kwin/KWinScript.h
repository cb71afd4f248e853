#pragma once

#include <string>
#include <string_view>

// The script that Nudgekit loads into KWin, addressed to BusName (our unique name on the session bus, such
// as ":1.42"). Throws std::invalid_argument when BusName is not a unique bus name, so nothing but a bus name
// can end up inside the script's text.
std::string KWinTitleScript(std::string_view BusName);

// A file only this user can read, holding Text, for KWin to load the script from (it takes a path, and
// reads the file again when the script starts). Removed when this object goes.
class TPrivateScriptFile {
public:
    explicit TPrivateScriptFile(std::string_view Text);
    ~TPrivateScriptFile();
    TPrivateScriptFile(const TPrivateScriptFile&) = delete;
    TPrivateScriptFile& operator=(const TPrivateScriptFile&) = delete;

    const std::string& Path() const { return FilePath; }

private:
    std::string FilePath;
};
