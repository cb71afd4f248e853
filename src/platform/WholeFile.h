#pragma once

#include "common/FileErrors.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// Paths are UTF-8 text. Errors are std::runtime_error with a finished sentence that names the path.

// The data files are small; anything bigger is refused instead of being held in memory.
inline constexpr std::size_t MaxWholeFileBytes = 4 * 1024 * 1024;

// The whole content of the file at Path, or nothing when it does not exist (nor does its folder). Raises
// "Unable to open file "<Path>": <reason>" when it exists but cannot be read, is not a regular file (a
// folder, a FIFO, a device: none is opened, so none can block), is larger than MaxBytes, or changed while
// it was read.
std::optional<std::string> ReadWholeFile(const std::string& Path, std::size_t MaxBytes = MaxWholeFileBytes);

// Replaces the file at Path with Bytes so that a reader sees either the old or the new content, never a
// mix: the bytes go to a temporary file in the same folder, which is flushed and renamed over Path. The
// folder and missing parents are made first ("Could not create directory "<folder><separator>""). On any
// later failure ("Unable to create file "<Path>": <reason>") the old file is untouched and the temporary one
// removed. On POSIX, folders made here are private to the user (0700) and so is the file (0600), as the data
// files hold service credentials.
void WriteWholeFileAtomically(const std::string& Path, std::string_view Bytes);

// The folder part of Path including its final separator, or empty when Path names no folder.
std::string FolderOfPath(std::string_view Path);

// Reasons shared by the platform implementations.
inline constexpr const char* NotRegularFileReason = "It is not a regular file";
inline constexpr const char* ChangedWhileReadReason = "It changed while it was being read";
