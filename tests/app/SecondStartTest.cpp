// The program as the user starts it, twice, on the real X display that scripts/test.sh starts: the second
// start brings the first one's window forward and ends with status 0.
#include "support/TempDataFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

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

pid_t Start() {
    pid_t Child = 0;
    char* Arguments[] = {const_cast<char*>(NUDGEKIT_PROGRAM), nullptr};
    if (posix_spawn(&Child, NUDGEKIT_PROGRAM, nullptr, nullptr, Arguments, environ) != 0)
        return 0;
    return Child;
}

// The exit status of Child once it ended by itself within Limit, or -1.
int ExitStatus(pid_t Child, std::chrono::seconds Limit) {
    int Status = 0;
    if (!WaitFor([&] { return waitpid(Child, &Status, WNOHANG) == Child; }, Limit))
        return -1;
    return WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
}

// The program's visible main window, by its process; empty while there is none.
std::string VisibleWindow(pid_t Program) {
    return Output("xdotool search --onlyvisible --pid " + std::to_string(Program) +
                  " --name '^Nudgekit 0' 2>/dev/null");
}

TEST(SecondStart, BringsTheRunningWindowForwardAndEndsWithStatusZero) {
    if (!std::getenv("DISPLAY") || Output("xdotool version 2>/dev/null").empty())
        GTEST_SKIP() << "No X display or no xdotool to test with.";
    TTempDataFolder Data;
    Data.WriteDataFile("settings.dat", "[General]\r\nShowWelcomeMessage=0\r\n");
    // The lock and the socket go into the test's own folder.
    const std::string OldRuntime = std::getenv("XDG_RUNTIME_DIR") ? std::getenv("XDG_RUNTIME_DIR") : "";
    std::filesystem::permissions(Data.Root(), std::filesystem::perms::owner_all); // as the session's is
    setenv("XDG_RUNTIME_DIR", Data.Root().c_str(), 1);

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

    if (OldRuntime.empty())
        unsetenv("XDG_RUNTIME_DIR");
    else
        setenv("XDG_RUNTIME_DIR", OldRuntime.c_str(), 1);
}

} // namespace
