#include "platform/WholeFile.h"

#include "platform/DataFilePath.h"

std::string FolderOfPath(std::string_view Path) {
    for (std::size_t Index = Path.size(); Index > 0; --Index)
        if (IsNativePathSeparator(Path[Index - 1]))
            return std::string(Path.substr(0, Index));
    return {};
}
