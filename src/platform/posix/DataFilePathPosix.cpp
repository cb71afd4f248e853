#include "platform/DataFilePath.h"

#include "platform/posix/XdgBaseFolder.h"

#include <stdexcept>
#include <utility>

const char NativePathSeparator = '/';

bool IsNativePathSeparator(char C) {
    return C == '/';
}

std::string GetDataRootPath() {
    auto Root = XdgBaseFolder("XDG_CONFIG_HOME", ".config");
    if (!Root)
        throw std::runtime_error(
            "Nudgekit cannot find your data folder, because the environment variable HOME "
            "is not set. Set it to your home folder and start Nudgekit again.");
    return *std::move(Root);
}
