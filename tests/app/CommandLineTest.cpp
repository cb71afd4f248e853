// The command line as the program reads it before Qt starts: what each argument asks for, and what is
// printed for it.
#include "app/CommandLine.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

struct TCase {
    std::vector<std::string> Arguments;
    TCommandLine::TAction Action;
    bool Minimized;
};

TEST(CommandLineTest, ReadsOwnAndQtOptions) {
    const TCase Cases[] = {
        {{}, TCommandLine::caRun, false},
        {{"--minimized"}, TCommandLine::caRun, true},
        {{"--version"}, TCommandLine::caShowVersion, false},
        {{"--help"}, TCommandLine::caShowHelp, false},
        {{"--version", "--help"}, TCommandLine::caShowHelp, false},
        // Qt's options, in each of the forms Qt reads, go on to the application object.
        {{"-platform", "offscreen", "--minimized"}, TCommandLine::caRun, true},
        {{"--style", "fusion"}, TCommandLine::caRun, false},
        {{"-style=fusion", "-reverse"}, TCommandLine::caRun, false},
        // A session manager restarts the program with its session's id.
        {{"-session", "10d3f1a2b3c4d5e6f7"}, TCommandLine::caRun, false},
        // The value of a Qt option is not read as an option of its own.
        {{"-title", "--version"}, TCommandLine::caRun, false},
        {{"--bogus"}, TCommandLine::caWrongUsage, false},
        {{"-m"}, TCommandLine::caWrongUsage, false},
        {{"--minimized=yes"}, TCommandLine::caWrongUsage, false},
        {{"-reverse=1"}, TCommandLine::caWrongUsage, false},
        {{"-platform"}, TCommandLine::caWrongUsage, false},
        {{"file.txt"}, TCommandLine::caWrongUsage, false},
        // Wrong anywhere is wrong: neither the help nor the version hides a mistyped option.
        {{"--help", "--bogus"}, TCommandLine::caWrongUsage, false},
        {{"--bogus", "--version"}, TCommandLine::caWrongUsage, false},
    };
    for (const TCase& Case : Cases) {
        std::string Line;
        for (const std::string& Argument : Case.Arguments)
            Line += Argument + ' ';
        SCOPED_TRACE(Line);
        const TCommandLine CommandLine(Case.Arguments);
        EXPECT_EQ(CommandLine.Action(), Case.Action);
        if (Case.Action == TCommandLine::caRun) {
            EXPECT_EQ(CommandLine.Minimized(), Case.Minimized);
        }
    }
}

struct TAnswer {
    int Status;
    std::string Out, Error;
};

TAnswer AnswerTo(const std::vector<std::string>& Arguments) {
    std::ostringstream Out, Error;
    const int Status = TCommandLine(Arguments).Answer(Out, Error);
    return {Status, Out.str(), Error.str()};
}

TEST(CommandLineTest, PrintsVersionHelpAndUsage) {
    const TAnswer Version = AnswerTo({"--version"});
    EXPECT_EQ(Version.Status, 0);
    EXPECT_EQ(Version.Out, "Nudgekit " NUDGEKIT_VERSION "\n");
    EXPECT_EQ(Version.Error, "");

    const TAnswer Help = AnswerTo({"--help"});
    EXPECT_EQ(Help.Status, 0);
    EXPECT_EQ(Help.Error, "");
    for (const char* Option : {"--minimized", "--version", "--help"})
        EXPECT_NE(Help.Out.find(std::string("\n  ") + Option + " "), std::string::npos) << Option;

    const TAnswer Wrong = AnswerTo({"--minimised"});
    EXPECT_EQ(Wrong.Status, 2);
    EXPECT_EQ(Wrong.Out, "");
    EXPECT_EQ(Wrong.Error, "nudgekit: unknown option --minimised\n" + TCommandLine::UsageText() +
                               "Try 'nudgekit --help' for more information.\n");
}

} // namespace
