#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Path as one argument of a desktop entry's Exec key, before the file's own escaping of the value: always
// quoted, with the characters that stay special inside quotes escaped, and "%" doubled, since a lone one
// starts a field code.
std::string DesktopExecArgument(std::string_view Path);

// The whole XDG autostart file that starts ExecutablePath with "--minimized" in the notification area.
// Raises a finished sentence for a path no entry can name exactly: one with a line break, a tab or another
// control character (none can be written into an Exec value, or the file is refused), or one that is not
// valid UTF-8 (the desktop will not start it).
std::string AutostartDesktopEntryText(const std::string& ExecutablePath);

// The arguments of the Exec key in the "[Desktop Entry]" group of Text, read as the desktop does: the
// value unescaped, then split at blanks outside quotes, escapes inside quotes undone and "%%" made "%".
// Nothing when there is no such key or it does not follow those rules.
std::optional<std::vector<std::string>> DesktopEntryExecArguments(std::string_view Text);
