// The built program answers --version, --help and a wrong option without a display, a home folder or any
// other environment: nothing that needs the display or the single-instance guard runs first.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include <sys/wait.h>

namespace {

struct TRun {
    int Status;
    std::string Output;
};

// The program with an empty environment, its standard output and error together.
TRun RunProgram(const std::string& Arguments) {
    TRun Run{-1, {}};
    const std::string Command = "env -i '" NUDGEKIT_PROGRAM "' " + Arguments + " 2>&1";
    FILE* Pipe = popen(Command.c_str(), "r");
    if (!Pipe)
        return Run;
    char Buffer[256];
    while (std::fgets(Buffer, sizeof Buffer, Pipe))
        Run.Output += Buffer;
    const int Status = pclose(Pipe);
    Run.Status = WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
    return Run;
}

TEST(ProgramCommandLineTest, AnswersWithoutDisplay) {
    const TRun Version = RunProgram("--version");
    EXPECT_EQ(Version.Status, 0);
    EXPECT_EQ(Version.Output, "Nudgekit " NUDGEKIT_VERSION "\n");

    const TRun Help = RunProgram("--help");
    EXPECT_EQ(Help.Status, 0);
    EXPECT_NE(Help.Output.find("--minimized"), std::string::npos) << Help.Output;

    const TRun Wrong = RunProgram("--bogus");
    EXPECT_EQ(Wrong.Status, 2);
    EXPECT_EQ(Wrong.Output.rfind("nudgekit: unknown option --bogus\nUsage: nudgekit ", 0), 0u)
        << Wrong.Output;
}

} // namespace
