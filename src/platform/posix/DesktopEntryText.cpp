#include "platform/posix/DesktopEntryText.h"

#include "common/TextEncoding.h"

#include <stdexcept>

std::string DesktopExecArgument(std::string_view Path) {
    std::string Argument = "\"";
    for (char C : Path) {
        if (C == '"' || C == '`' || C == '$' || C == '\\')
            Argument += '\\';
        else if (C == '%')
            Argument += '%';
        Argument += C;
    }
    return Argument + "\"";
}

std::string AutostartDesktopEntryText(const std::string& ExecutablePath) {
    for (const char C : ExecutablePath)
        if (static_cast<unsigned char>(C) < 0x20 || C == 0x7F)
            throw std::runtime_error("Nudgekit cannot start when you log in: the path of its program file "
                                     "has a line break, a tab or "
                                     "another control character, which a start-up entry cannot hold. Move "
                                     "Nudgekit to a folder whose "
                                     "name has none, then try again.");
    if (DecodeText(ExecutablePath).Damaged)
        throw std::runtime_error(
            "Nudgekit cannot start when you log in: the path of its program file is not valid UTF-8 text, so "
            "the desktop would not start it. Move Nudgekit to a folder with a readable name, then try "
            "again.");
    // A string value escapes its own backslashes once more, so a quoted "\\" becomes "\\\\" in the file.
    std::string Exec;
    for (char C : DesktopExecArgument(ExecutablePath) + " --minimized") {
        if (C == '\\')
            Exec += '\\';
        Exec += C;
    }
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Nudgekit\n"
           "Comment=Watches window titles for your blocker's block page, from the notification area\n"
           "Exec=" +
           Exec +
           "\n"
           "Icon=nudgekit\n"
           "Terminal=false\n"
           "X-GNOME-Autostart-enabled=true\n";
}

namespace {

// The raw value of Key in the "[Desktop Entry]" group; the first one counts.
std::optional<std::string> RawValue(std::string_view Text, std::string_view Key) {
    bool InGroup = false;
    while (!Text.empty()) {
        const std::size_t End = Text.find('\n');
        std::string_view Line = Text.substr(0, End);
        Text = End == std::string_view::npos ? std::string_view() : Text.substr(End + 1);
        if (Line.starts_with('[')) {
            InGroup = Line == "[Desktop Entry]";
            continue;
        }
        if (!InGroup || Line.starts_with('#'))
            continue;
        const std::size_t Equals = Line.find('=');
        if (Equals == std::string_view::npos)
            continue;
        std::string_view Name = Line.substr(0, Equals);
        while (!Name.empty() && Name.back() == ' ')
            Name.remove_suffix(1);
        if (Name != Key)
            continue;
        std::string_view Value = Line.substr(Equals + 1);
        while (!Value.empty() && Value.front() == ' ')
            Value.remove_prefix(1);
        return std::string(Value);
    }
    return std::nullopt;
}

// A string value's own escapes: \s, \n, \t, \r and \\.
std::optional<std::string> Unescaped(std::string_view Value) {
    std::string Result;
    for (std::size_t I = 0; I < Value.size(); ++I) {
        if (Value[I] != '\\') {
            Result += Value[I];
            continue;
        }
        if (++I == Value.size())
            return std::nullopt;
        switch (Value[I]) {
        case 's':
            Result += ' ';
            break;
        case 'n':
            Result += '\n';
            break;
        case 't':
            Result += '\t';
            break;
        case 'r':
            Result += '\r';
            break;
        case '\\':
            Result += '\\';
            break;
        default:
            return std::nullopt;
        }
    }
    return Result;
}

} // namespace

std::optional<std::vector<std::string>> DesktopEntryExecArguments(std::string_view Text) {
    const std::optional<std::string> Raw = RawValue(Text, "Exec");
    if (!Raw)
        return std::nullopt;
    const std::optional<std::string> Value = Unescaped(*Raw);
    if (!Value)
        return std::nullopt;
    std::vector<std::string> Arguments;
    std::string Current;
    bool InArgument = false;
    for (std::size_t I = 0; I < Value->size(); ++I) {
        const char C = (*Value)[I];
        if (C == ' ') {
            if (InArgument)
                Arguments.push_back(std::move(Current));
            Current.clear();
            InArgument = false;
        } else if (C == '"') {
            InArgument = true;
            for (++I;; ++I) {
                if (I == Value->size())
                    return std::nullopt;
                char Inner = (*Value)[I];
                if (Inner == '"')
                    break;
                if (Inner == '\\') {
                    if (++I == Value->size())
                        return std::nullopt;
                    Inner = (*Value)[I];
                    if (Inner != '"' && Inner != '`' && Inner != '$' && Inner != '\\')
                        return std::nullopt;
                } else if (Inner == '`' || Inner == '$') {
                    return std::nullopt; // reserved: must be escaped inside quotes
                } else if (Inner == '%') {
                    if (++I == Value->size() || (*Value)[I] != '%')
                        return std::nullopt; // a field code inside quotes
                }
                Current += Inner;
            }
        } else if (C == '%') {
            if (++I == Value->size() || (*Value)[I] != '%')
                return std::nullopt; // field codes are none of ours
            InArgument = true;
            Current += '%';
        } else if (C == '\\' || C == '`' || C == '$' || C == '\'' || C == '\t' || C == '\n' || C == '>' ||
                   C == '<' || C == '~' || C == '|' || C == '&' || C == ';' || C == '*' || C == '?' ||
                   C == '#' || C == '(' || C == ')') {
            return std::nullopt; // reserved outside quotes
        } else {
            InArgument = true;
            Current += C;
        }
    }
    if (InArgument)
        Arguments.push_back(std::move(Current));
    return Arguments;
}
