#include "app/CommandLine.h"

#include <algorithm>
#include <array>
#include <ostream>
#include <string_view>

namespace {

// Qt's options that take a value, as "-name value", "--name value" or "-name=value", and those that take
// none. QApplication removes them from the arguments it keeps.
constexpr std::array<std::string_view, 15> QtValueOptions = {"platform",      "platformpluginpath",
                                                             "platformtheme", "plugin",
                                                             "session",       "qwindowgeometry",
                                                             "geometry",      "qwindowicon",
                                                             "icon",          "qwindowtitle",
                                                             "title",         "display",
                                                             "name",          "style",
                                                             "stylesheet"};
constexpr std::array<std::string_view, 5> QtFlagOptions = {"reverse", "widgetcount", "nograb", "dograb",
                                                           "sync"};

template <std::size_t N> bool Contains(const std::array<std::string_view, N>& Names, std::string_view Name) {
    return std::find(Names.begin(), Names.end(), Name) != Names.end();
}

} // namespace

TCommandLine::TCommandLine(const std::vector<std::string>& Arguments) {
    bool Version = false, Help = false;
    for (std::size_t Index = 0; Index < Arguments.size(); ++Index) {
        const std::string& Argument = Arguments[Index];
        if (Argument == "--version")
            Version = true;
        else if (Argument == "--help")
            Help = true;
        else if (Argument == "--minimized")
            MinimizedValue = true;
        else if (Argument.size() > 1 && Argument[0] == '-') {
            std::string_view Name(Argument);
            Name.remove_prefix(Name.starts_with("--") ? 2 : 1);
            const std::size_t Equals = Name.find('=');
            const bool HasValue = Equals != std::string_view::npos;
            if (HasValue)
                Name = Name.substr(0, Equals);
            if (Contains(QtValueOptions, Name)) {
                if (!HasValue && ++Index == Arguments.size()) {
                    Problem = "option " + Argument + " needs a value";
                    break;
                }
            } else if (!Contains(QtFlagOptions, Name) || HasValue) {
                Problem = "unknown option " + Argument;
                break;
            }
        } else {
            Problem = "unexpected argument " + Argument;
            break;
        }
    }
    // A command line that is wrong anywhere is wrong: "--help --bogus" does not print the help.
    if (!Problem.empty())
        ActionValue = caWrongUsage;
    else if (Help)
        ActionValue = caShowHelp;
    else if (Version)
        ActionValue = caShowVersion;
}

int TCommandLine::Answer(std::ostream& Out, std::ostream& Error) const {
    switch (ActionValue) {
    case caShowVersion:
        Out << VersionText() << '\n';
        return 0;
    case caShowHelp:
        Out << HelpText();
        return 0;
    case caWrongUsage:
        Error << "nudgekit: " << Problem << '\n'
              << UsageText() << "Try 'nudgekit --help' for more information.\n";
        return 2;
    case caRun:
        break;
    }
    return 0;
}

std::string TCommandLine::VersionText() {
    return "Nudgekit " NUDGEKIT_VERSION;
}

std::string TCommandLine::UsageText() {
    return "Usage: nudgekit [--minimized] [--version] [--help]\n";
}

std::string TCommandLine::HelpText() {
    return UsageText() +
           "Sends a stimulus to your shocker when a window title shows your blocker's block page.\n"
           "\n"
           "  --minimized  start in the notification area when watching from the start, else minimized\n"
           "  --version    print the version and exit\n"
           "  --help       print this help and exit\n"
           "\n"
           "Qt's own options (-platform, -style, ...) are passed on to Qt.\n";
}
