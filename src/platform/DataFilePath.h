#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

// Joins Parts with Separator: a separator is added after a part only when that part does not already end
// in "\" or "/", and one leading "\" or "/" of the next part is dropped. An empty first part still gets
// the separator, so an unset data root gives a folder at the root.
std::string JoinPathParts(std::initializer_list<std::string_view> Parts, char Separator);

// The separator the platform writes between folders ('\\' on Windows, '/' elsewhere), and whether C
// separates folders there (Windows also takes '/').
extern const char NativePathSeparator;
bool IsNativePathSeparator(char C);

// The platform's root for per-user application data, as GetDataFolderPath below finds it; other programs'
// folders live there too (on Linux, the desktop's "autostart" folder). Raises as GetDataFolderPath does.
std::string GetDataRootPath();

// The per-user data folder, "Nudgekit" inside the platform's root for application data: %APPDATA% on
// Windows, $XDG_CONFIG_HOME (when it is an absolute path) or else $HOME/.config elsewhere. Computed afresh on
// every call. Raises, elsewhere than on Windows, when HOME is needed and is not set or empty.
std::string GetDataFolderPath();

// The path of FileName in the per-user data folder.
std::string GetDataFilePath(std::string_view FileName);
