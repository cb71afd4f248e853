#include "settings/DesktopEntryText.h"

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
    // A string value escapes its own backslashes once more, so a quoted "\\" becomes "\\\\" in the file.
    std::string Exec;
    for (char C : DesktopExecArgument(ExecutablePath) + " --minimized") {
        if (C == '\\')
            Exec += '\\';
        else if (C == '\n' || C == '\r')
            // No line break can be escaped inside an Exec value; a path with one cannot be started from it.
            C = ' ';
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
