#include "platform/DataFilePath.h"

namespace {

bool IsSeparator(char C) {
    return C == '\\' || C == '/';
}

} // namespace

std::string JoinPathParts(std::initializer_list<std::string_view> Parts, char Separator) {
    std::string Path;
    bool First = true;
    for (std::string_view Part : Parts) {
        if (!First) {
            if (Path.empty() || !IsSeparator(Path.back()))
                Path += Separator;
            if (!Part.empty() && IsSeparator(Part.front()))
                Part.remove_prefix(1);
        }
        Path += Part;
        First = false;
    }
    return Path;
}

std::string GetDataFolderPath() {
    return JoinPathParts({GetDataRootPath(), "Nudgekit"}, NativePathSeparator);
}

std::string GetDataFilePath(std::string_view FileName) {
    return JoinPathParts({GetDataRootPath(), "Nudgekit", FileName}, NativePathSeparator);
}
