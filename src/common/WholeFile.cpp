#include "common/WholeFile.h"

#include "common/DataFilePath.h"

std::string FolderOfPath(std::string_view Path) {
    for (std::size_t Index = Path.size(); Index > 0; --Index)
        if (IsNativePathSeparator(Path[Index - 1]))
            return std::string(Path.substr(0, Index));
    return {};
}

std::string OpenFileErrorMessage(const std::string& Path, const std::string& Reason) {
    return "Unable to open file \"" + Path + "\": " + Reason;
}

std::string CreateFileErrorMessage(const std::string& Path, const std::string& Reason) {
    return "Unable to create file \"" + Path + "\": " + Reason;
}

std::string CreateFolderErrorMessage(const std::string& Folder) {
    return "Could not create directory \"" + Folder + "\"";
}
