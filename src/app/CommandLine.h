#pragma once

#include <iosfwd>
#include <string>
#include <vector>

// The program's command line, read before anything needs a display or the single-instance guard, so that
// "nudgekit --version" answers on a console, over ssh or in a package build alike. Qt's own options
// (-platform xcb, -style fusion, -session ID from a session manager...) are let through for the
// application object, which reads them itself.
class TCommandLine {
public:
    enum TAction {
        caRun,         // start the program
        caShowVersion, // print the version and end
        caShowHelp,    // print the options and end
        caWrongUsage   // print what was wrong and the usage, and end with a failure
    };

    // The arguments after the program's name.
    explicit TCommandLine(const std::vector<std::string>& Arguments);

    TAction Action() const { return ActionValue; }
    bool Minimized() const { return MinimizedValue; }

    // For every action but caRun: prints the answer and returns the process's exit status (0, or 2 for a
    // command line it does not understand).
    int Answer(std::ostream& Out, std::ostream& Error) const;

    static std::string VersionText();
    static std::string HelpText();
    static std::string UsageText();

private:
    TAction ActionValue = caRun;
    bool MinimizedValue = false;
    // The argument that made the command line wrong, and why.
    std::string Problem;
};
