#pragma once

#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

// A folder of the XDG base directory rules: the one the environment variable Variable names when it is an
// absolute path (an empty or relative one is to be ignored), else BelowHome inside $HOME ("/home/me/.config"
// for ".config"). Nothing when HOME is needed and is not set or empty: a folder at the root or in whatever
// folder the program was started from would be a surprise, and usually not writable. Computed afresh on
// every call.
inline std::optional<std::string> XdgBaseFolder(const char* Variable, std::string_view BelowHome) {
    const char* Named = std::getenv(Variable);
    if (Named && Named[0] == '/')
        return std::string(Named);
    const char* Home = std::getenv("HOME");
    if (!Home || !*Home)
        return std::nullopt;
    std::string Folder = Home;
    if (Folder.back() != '/')
        Folder += '/';
    Folder += BelowHome;
    return Folder;
}
