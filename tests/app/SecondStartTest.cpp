// The program as the user starts it, twice, on the real X display that scripts/test.sh starts: the second
// start brings the first one's window forward and ends with status 0, and one against a first copy that
// does not respond says so and ends with a failure.
#include "support/TempDataFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

using namespace std::chrono_literals;

// What Command prints, without the last line end.
std::string Output(const std::string& Command) {
    std::string Text;
    if (FILE* Pipe = popen(Command.c_str(), "r")) {
        char Buffer[256];
        while (std::fgets(Buffer, sizeof Buffer, Pipe))
            Text += Buffer;
        pclose(Pipe);
    }
    while (!Text.empty() && Text.back() == '\n')
        Text.pop_back();
    return Text;
}

bool WaitFor(const std::function<bool()>& Done, std::chrono::seconds Limit = 15s) {
    const auto Deadline = std::chrono::steady_clock::now() + Limit;
    while (!Done()) {
        if (std::chrono::steady_clock::now() > Deadline)
            return false;
        std::this_thread::sleep_for(100ms);
    }
    return true;
}

// Starts the program; its error output goes to ErrorFile when one is given.
pid_t Start(const std::string& ErrorFile = {}) {
    pid_t Child = 0;
    char* Arguments[] = {const_cast<char*>(NUDGEKIT_PROGRAM), nullptr};
    posix_spawn_file_actions_t Actions;
    posix_spawn_file_actions_init(&Actions);
    if (!ErrorFile.empty())
        posix_spawn_file_actions_addopen(&Actions, 2, ErrorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (posix_spawn(&Child, NUDGEKIT_PROGRAM, &Actions, nullptr, Arguments, environ) != 0)
        Child = 0;
    posix_spawn_file_actions_destroy(&Actions);
    return Child;
}

// The exit status of Child once it ended by itself within Limit, or -1.
int ExitStatus(pid_t Child, std::chrono::seconds Limit) {
    int Status = 0;
    if (!WaitFor([&] { return waitpid(Child, &Status, WNOHANG) == Child; }, Limit))
        return -1;
    return WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
}

// The visible windows of Program whose title matches Pattern. Both must match (--all): by default xdotool
// takes a window that matches either, so another test's window of the same title on the display would do.
std::string VisibleWindow(pid_t Program, const std::string& Pattern = "^Nudgekit 0") {
    return Output("xdotool search --all --onlyvisible --pid " + std::to_string(Program) + " --name '" +
                  Pattern + "' 2>/dev/null");
}

TEST(SecondStart, BringsTheRunningWindowForwardAndEndsWithStatusZero) {
    if (!std::getenv("DISPLAY") || Output("xdotool version 2>/dev/null").empty())
        GTEST_SKIP() << "No X display or no xdotool to test with.";
    TTempDataFolder Data;
    Data.WriteDataFile("settings.dat", "[General]\r\nShowWelcomeMessage=0\r\n");

    const pid_t First = Start();
    ASSERT_GT(First, 0);
    std::string Window;
    EXPECT_TRUE(WaitFor([&] { return !(Window = VisibleWindow(First)).empty(); }));
    if (!Window.empty()) {
        Output("xdotool windowminimize " + Window);
        EXPECT_TRUE(WaitFor([&] { return VisibleWindow(First).empty(); })) << "minimized";

        const pid_t Second = Start();
        ASSERT_GT(Second, 0);
        EXPECT_EQ(ExitStatus(Second, 15s), 0);
        EXPECT_TRUE(WaitFor([&] { return VisibleWindow(First) == Window; })) << "brought forward";
    }
    EXPECT_EQ(waitpid(First, nullptr, WNOHANG), 0) << "the first keeps running";
    kill(First, SIGTERM);
    waitpid(First, nullptr, 0);

    // With the first gone, a start is the first again.
    const pid_t Again = Start();
    ASSERT_GT(Again, 0);
    EXPECT_TRUE(WaitFor([&] { return !VisibleWindow(Again).empty(); }));
    kill(Again, SIGTERM);
    waitpid(Again, nullptr, 0);
}

// A first copy that hangs (here: stopped) must not make every later start hang with it, nor let it end
// as if all were well.
TEST(SecondStart, AgainstAStoppedFirstCopySaysItDoesNotRespondAndFails) {
    if (!std::getenv("DISPLAY") || Output("xdotool version 2>/dev/null").empty())
        GTEST_SKIP() << "No X display or no xdotool to test with.";
    TTempDataFolder Data;
    Data.WriteDataFile("settings.dat", "[General]\r\nShowWelcomeMessage=0\r\n");
    const pid_t First = Start();
    ASSERT_GT(First, 0);
    // Stopped only once its window shows: by then it holds the instance and listens.
    if (!WaitFor([&] { return !VisibleWindow(First).empty(); })) {
        kill(First, SIGKILL);
        waitpid(First, nullptr, 0);
        FAIL() << "the first copy showed no window";
    }
    kill(First, SIGSTOP);
    int FirstStatus = 0;
    ASSERT_EQ(waitpid(First, &FirstStatus, WNOHANG), 0)
        << "the first copy ended by itself, with status " << FirstStatus;

    const std::string ErrorFile = (Data.Root() / "second.err").string();
    const auto Started = std::chrono::steady_clock::now();
    const pid_t Second = Start(ErrorFile);
    ASSERT_GT(Second, 0);
    // It gives up by the deadline and says why; the box (a Qt start on a busy machine) follows.
    const auto ErrorText = [&] {
        std::ifstream Errors(ErrorFile);
        std::stringstream Text;
        Text << Errors.rdbuf();
        return Text.str();
    };
    // Qt may write lines of its own there, before or after (XDG_RUNTIME_DIR missing, say): the message is
    // the line that starts with it.
    const std::string Message = "Nudgekit is already running, but it does not respond. ";
    const auto Said = [&] {
        const std::string Text = ErrorText();
        return Text.starts_with(Message) || Text.find("\n" + Message) != std::string::npos;
    };
    EXPECT_TRUE(WaitFor(Said, 10s)) << ErrorText();
    EXPECT_LT(std::chrono::steady_clock::now() - Started, 6s) << "it gave up late";
    std::string Box;
    EXPECT_TRUE(WaitFor([&] { return !(Box = VisibleWindow(Second, "^nudgekit$")).empty(); }, 15s))
        << "no error box";
    if (!Box.empty())
        Output("xdotool windowactivate --sync " + Box + " key --clearmodifiers Return");
    const int Status = ExitStatus(Second, 15s);
    EXPECT_NE(Status, 0);
    EXPECT_NE(Status, -1) << "it did not end once its box was closed";
    if (Status == -1) {
        kill(Second, SIGKILL);
        waitpid(Second, nullptr, 0);
    }

    kill(First, SIGCONT);
    kill(First, SIGTERM);
    waitpid(First, &FirstStatus, 0);
    EXPECT_TRUE(WIFSIGNALED(FirstStatus) && WTERMSIG(FirstStatus) == SIGTERM)
        << "the first copy ended before it was told to, with status " << FirstStatus;
}

} // namespace
