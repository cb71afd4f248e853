#pragma once

#include <string>
#include <string_view>

// Path as one argument of a desktop entry's Exec key, before the file's own escaping of the value: always
// quoted, with the characters that stay special inside quotes escaped, and "%" doubled, since a lone one
// starts a field code.
std::string DesktopExecArgument(std::string_view Path);

// The whole XDG autostart file that starts ExecutablePath with "--minimized" in the notification area.
std::string AutostartDesktopEntryText(const std::string& ExecutablePath);
