#include "platform/DataFilePath.h"

#include <cstdlib>
#include <stdexcept>

const char NativePathSeparator = '/';

bool IsNativePathSeparator(char C) {
    return C == '/';
}

// The XDG rules: an empty or relative XDG_CONFIG_HOME is to be ignored. Without a home folder there is no
// place for the files at all; "/Nudgekit" at the root would be a surprise, and usually not writable.
std::string GetDataRootPath() {
    const char* ConfigHome = std::getenv("XDG_CONFIG_HOME");
    if (ConfigHome && ConfigHome[0] == '/')
        return ConfigHome;
    const char* Home = std::getenv("HOME");
    if (!Home || !*Home)
        throw std::runtime_error(
            "Nudgekit cannot find your data folder, because the environment variable HOME "
            "is not set. Set it to your home folder and start Nudgekit again.");
    return JoinPathParts({Home, ".config"}, NativePathSeparator);
}
