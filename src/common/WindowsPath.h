#pragma once

#include <string>
#include <string_view>

// How Windows paths are put together, as plain text so it can be checked on any platform. Both separators
// are accepted; the results use backslashes where they add any.

// The length of Path's root: the part that names a drive or a network share and cannot be created as a
// folder, with its final separator ("C:\", "\\server\share\", "\\?\C:\", "\\?\UNC\server\share\"), or 0 for
// a relative path.
std::size_t WindowsPathRootLength(std::string_view Path);

// The extended-length form of a full path ("\\?\C:\..." or "\\?\UNC\server\share\..."), which the file
// functions accept beyond MAX_PATH (260 characters). Separators become backslashes, since that form is taken
// literally; a path that has the form already, or that is not a full path, comes back unchanged.
std::string ExtendedLengthPath(std::string_view FullPath);
