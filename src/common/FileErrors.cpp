#include "common/FileErrors.h"

std::string OpenFileErrorMessage(const std::string& Path, const std::string& Reason) {
    return "Unable to open file \"" + Path + "\": " + Reason;
}

std::string CreateFileErrorMessage(const std::string& Path, const std::string& Reason) {
    return "Unable to create file \"" + Path + "\": " + Reason;
}

std::string CreateFolderErrorMessage(const std::string& Folder) {
    return "Could not create directory \"" + Folder + "\"";
}
