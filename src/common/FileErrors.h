#pragma once

#include <string>

// The sentences that tell why a file or folder could not be read or written; Path and Folder are UTF-8.
std::string OpenFileErrorMessage(const std::string& Path, const std::string& Reason);
std::string CreateFileErrorMessage(const std::string& Path, const std::string& Reason);
std::string CreateFolderErrorMessage(const std::string& Folder);
