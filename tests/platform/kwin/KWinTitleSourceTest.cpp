// The KWin route against a real headless KWin, which with_kwin.sh starts on a session bus of its own. The
// windows are native Wayland windows of another process (the test window program).
#include "platform/kwin/KWinBus.h"
#include "platform/kwin/KWinProbe.h"
#include "platform/kwin/KWinScript.h"
#include "platform/kwin/KWinTestKit.h"
#include "support/x11/X11TestClient.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sdbus-c++/sdbus-c++.h>

#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using testing::ElementsAre;
using testing::HasSubstr;

namespace {

std::string ErrorOfRun(const TRecordingSink& Sink) {
    try {
        if (Sink.Failure())
            std::rethrow_exception(Sink.Failure());
    } catch (const ETitleWatchUnavailable& Error) {
        return Error.what();
    } catch (const std::exception& Error) {
        return std::string("not ETitleWatchUnavailable: ") + Error.what();
    }
    return "(no error)";
}

TEST(KWinTitleSource, ReportsEachTitleOfANewWindowOnceAndItsClosing) {
    TRunningSource Running;
    ASSERT_TRUE(Running.WaitUntilListening()) << ErrorOfRun(Running.Sink);
    TTitledWindow Program;
    Program.Open("Reading the news");
    ASSERT_TRUE(Running.Sink.WaitForEvent("#1 title Reading the news"));
    Program.SetTitle("Blocked — Übung ✓");
    Program.SetTitle("Reading the news");
    Program.Close();
    ASSERT_TRUE(Running.Sink.WaitForEvent("#1 gone"));
    EXPECT_THAT(Running.Sink.Events(), ElementsAre("#1 title Reading the news", "#1 title Blocked — Übung ✓",
                                                   "#1 title Reading the news", "#1 gone"));
}

TEST(KWinTitleSource, ReportsAWindowFromBeforeTheStartAtItsNextChangeOnly) {
    TTitledWindow Program;
    {
        // A first run shows that KWin has the window before the second one starts.
        TRunningSource First;
        ASSERT_TRUE(First.WaitUntilListening()) << ErrorOfRun(First.Sink);
        Program.Open("Blocked");
        ASSERT_TRUE(First.Sink.WaitForEvent("#1 title Blocked"));
    }
    TRunningSource Second;
    ASSERT_TRUE(Second.WaitUntilListening()) << ErrorOfRun(Second.Sink);
    Program.SetTitle("Blocked again");
    Program.Close();
    ASSERT_TRUE(Second.Sink.WaitForEvent("#1 gone"));
    EXPECT_THAT(Second.Sink.Events(), ElementsAre("#1 title Blocked again", "#1 gone"));
}

TEST(KWinTitleSource, SkipsTheWindowsOfItsOwnProcess) {
    TTitledWindow Own;
    TTitledWindow Other;
    TRunningSource Running(Own.Pid());
    ASSERT_TRUE(Running.WaitUntilListening()) << ErrorOfRun(Running.Sink);
    Own.Open("Blocked");
    Own.SetTitle("Blocked too");
    Own.Close();
    // KWin has had all of the above when the other program's window, opened after, is reported.
    Other.Open("Marker");
    ASSERT_TRUE(Running.Sink.WaitForTitle("Marker"));
    Other.Close();
    ASSERT_TRUE(Running.Sink.WaitForEvent("#1 gone"));
    EXPECT_THAT(Running.Sink.Events(), ElementsAre("#1 title Marker", "#1 gone"));
}

TEST(KWinTitleSource, RefusesCallsThatDoNotComeFromKWin) {
    TRunningSource Running;
    ASSERT_TRUE(Running.WaitUntilListening()) << ErrorOfRun(Running.Sink);
    const auto Intruder = sdbus::createSessionBusConnection();
    const auto Callback = sdbus::createProxy(*Intruder, Running.Source.BusName(), TitleCallback::Path);
    struct TCall {
        const char* Method;
        std::vector<std::string> Arguments;
    };
    for (const TCall& Call :
         std::vector<TCall>{{"Title", {"1", "Blocked", "1"}}, {"Gone", {"1"}}, {"Listening", {}}}) {
        auto Message = Callback->createMethodCall(TitleCallback::Interface, Call.Method);
        for (const std::string& Argument : Call.Arguments)
            Message << Argument;
        try {
            Callback->callMethod(Message);
            ADD_FAILURE() << Call.Method << " was accepted from another connection.";
        } catch (const sdbus::Error& Error) {
            EXPECT_EQ(Error.getName(), "org.freedesktop.DBus.Error.AccessDenied") << Call.Method;
        }
    }
    // Each refusal was answered, so it is over: nothing of it reached the sink.
    EXPECT_THAT(Running.Sink.Events(), ElementsAre());
}

TEST(KWinTitleSource, StopsPromptlyAndUnloadsItsScript) {
    TRunningSource Running;
    ASSERT_TRUE(Running.WaitUntilListening()) << ErrorOfRun(Running.Sink);
    EXPECT_TRUE(KWinHasScriptOf(Running.Source));
    // Nothing comes from the bus while it stops: only the stop itself can wake Run.
    ASSERT_TRUE(Running.Stop()) << "Run did not return after RequestStop.";
    EXPECT_EQ(ErrorOfRun(Running.Sink), "(no error)");
    EXPECT_FALSE(KWinHasScriptOf(Running.Source));

    // A stop before Run makes it return at once, without loading anything.
    TKWinTitleSource Stopped;
    Stopped.RequestStop();
    TRecordingSink Sink;
    bool Listened = false;
    Stopped.Run(Sink, [&] { Listened = true; });
    EXPECT_FALSE(Listened);
    EXPECT_EQ(Stopped.BusName(), "");
}

// Two copies of Nudgekit in one session (two data folders) each load a script of their own: the second
// start leaves the first's alone, and each sees every window.
TEST(KWinTitleSource, TwoSourcesAtOnceEachSeeEveryWindow) {
    TRunningSource First;
    ASSERT_TRUE(First.WaitUntilListening()) << ErrorOfRun(First.Sink);
    TTitledWindow Program;
    {
        TRunningSource Second;
        ASSERT_TRUE(Second.WaitUntilListening()) << ErrorOfRun(Second.Sink);
        EXPECT_TRUE(KWinHasScriptOf(First.Source));
        Program.Open("Blocked");
        ASSERT_TRUE(First.Sink.WaitForEvent("#1 title Blocked")) << ErrorOfRun(First.Sink);
        ASSERT_TRUE(Second.Sink.WaitForEvent("#1 title Blocked")) << ErrorOfRun(Second.Sink);
    }
    // The second one's stop unloaded its own script only, and the first still sees the end of a window that
    // both knew (KWin 5.27 hands it a new object for that window once the other script's engine is gone).
    Program.SetTitle("Blocked again");
    Program.Close();
    ASSERT_TRUE(First.Sink.WaitForEvent("#1 gone")) << ErrorOfRun(First.Sink);
    EXPECT_THAT(First.Sink.Events(), ElementsAre("#1 title Blocked", "#1 title Blocked again", "#1 gone"));
}

// A copy that crashed left its script loaded in KWin (calling a name that is gone) and its file behind; a
// new start unloads that script and removes the file, and leaves a running copy's script alone.
TEST(KWinTitleSource, UnloadsAtStartOnlyTheScriptsOfCopiesThatAreGone) {
    TRunningSource Running;
    ASSERT_TRUE(Running.WaitUntilListening()) << ErrorOfRun(Running.Sink);

    std::string GoneName;
    std::string GoneFile;
    {
        const auto Crashed = sdbus::createSessionBusConnection();
        GoneName = Crashed->getUniqueName();
        GoneFile =
            std::string(getenv("XDG_RUNTIME_DIR")) + "/nudgekit-kwin-" + GoneName.substr(1) + "-Ab3dEf.js";
        std::ofstream(GoneFile) << KWinTitleScript(GoneName);
        const auto Scripting = sdbus::createProxy(*Crashed, KWin::Name, KWin::ScriptingPath);
        std::int32_t Id = -1;
        Scripting->callMethod("loadScript")
            .onInterface(KWin::ScriptingInterface)
            .withArguments(GoneFile, KWinScriptName(GoneName))
            .storeResultsTo(Id);
        ASSERT_GE(Id, 0);
    }
    ASSERT_TRUE(KWinHasScript(KWinScriptName(GoneName)));

    TRunningSource Started;
    ASSERT_TRUE(Started.WaitUntilListening()) << ErrorOfRun(Started.Sink);
    EXPECT_FALSE(KWinHasScript(KWinScriptName(GoneName)));
    EXPECT_FALSE(std::filesystem::exists(GoneFile));
    EXPECT_TRUE(KWinHasScriptOf(Running.Source));
    EXPECT_TRUE(KWinHasScriptOf(Started.Source));
}

// KWin tells nobody when a script is unloaded (another program did it); the source notices within seconds
// and ends with a reason rather than watching nothing.
TEST(KWinTitleSource, StopsWithAReasonWhenItsScriptIsUnloaded) {
    TRunningSource Running;
    ASSERT_TRUE(Running.WaitUntilListening()) << ErrorOfRun(Running.Sink);
    const auto Other = sdbus::createSessionBusConnection();
    bool Unloaded = false;
    sdbus::createProxy(*Other, KWin::Name, KWin::ScriptingPath)
        ->callMethod("unloadScript")
        .onInterface(KWin::ScriptingInterface)
        .withArguments(KWinScriptName(Running.Source.BusName()))
        .storeResultsTo(Unloaded);
    ASSERT_TRUE(Unloaded);
    ASSERT_TRUE(Running.Sink.WaitUntilEnded());
    EXPECT_EQ(
        ErrorOfRun(Running.Sink),
        "Stopped watching the windows of KDE Plasma: KWin no longer runs Nudgekit's window-title script "
        "(another program unloaded it). Start watching again.");
}

TEST(KWinTitleSource, CannotWatchWithoutASessionBus) {
    EXPECT_TRUE(KWinOnSessionBus());
    ASSERT_NE(getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr);
    const std::string Address = getenv("DBUS_SESSION_BUS_ADDRESS");
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/nudgekit-test-bus", 1);
    EXPECT_FALSE(KWinOnSessionBus());
    {
        // A bus that takes the connection and never says a word: the probe's bound ends the wait.
        const std::string Path = std::string(getenv("XDG_RUNTIME_DIR")) + "/silent-bus";
        const int Silent = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un Socket{};
        Socket.sun_family = AF_UNIX;
        Path.copy(Socket.sun_path, sizeof(Socket.sun_path) - 1);
        ASSERT_EQ(bind(Silent, reinterpret_cast<const sockaddr*>(&Socket), sizeof(Socket)), 0);
        ASSERT_EQ(listen(Silent, 4), 0);
        setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + Path).c_str(), 1);
        const auto Asked = std::chrono::steady_clock::now();
        EXPECT_FALSE(KWinOnSessionBus(std::chrono::milliseconds(300)));
        EXPECT_LT(std::chrono::steady_clock::now() - Asked, std::chrono::seconds(20));
        close(Silent);
        unlink(Path.c_str());
    }
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/nudgekit-test-bus", 1);
    TRunningSource Running;
    EXPECT_FALSE(Running.WaitUntilListening());
    EXPECT_THAT(
        ErrorOfRun(Running.Sink),
        HasSubstr("Nudgekit cannot watch the windows of KDE Plasma: the session bus cannot be reached"));
    setenv("DBUS_SESSION_BUS_ADDRESS", Address.c_str(), 1);
}

// Needs KWin with Xwayland, so with_kwin.sh --xwayland runs it alone.
TEST(KWinTitleSourceXwayland, LeavesTheWindowsOfX11ProgramsToTheX11Watcher) {
    TX11TestClient X11;
    ASSERT_TRUE(X11.Connected());
    TTitledWindow Native;
    TRunningSource Running;
    ASSERT_TRUE(Running.WaitUntilListening()) << ErrorOfRun(Running.Sink);
    const xcb_window_t Window = X11.CreateTopLevel("Blocked");
    ASSERT_TRUE(X11.WaitUntilTopLevel(Window));
    X11.SetTitle(Window, "Blocked again");
    X11.Sync();
    Native.Open("Marker");
    ASSERT_TRUE(Running.Sink.WaitForTitle("Marker"));
    X11.Destroy(Window);
    Native.Close();
    ASSERT_TRUE(Running.Sink.WaitForEvent("#1 gone"));
    EXPECT_THAT(Running.Sink.Events(), ElementsAre("#1 title Marker", "#1 gone"));
}

// Ends this session's KWin, so with_kwin.sh runs it alone.
TEST(KWinTitleSourceLast, StopsWithAReasonWhenKWinLeavesTheBus) {
    TRunningSource Running;
    ASSERT_TRUE(Running.WaitUntilListening()) << ErrorOfRun(Running.Sink);
    const auto Connection = sdbus::createSessionBusConnection();
    const auto Bus = sdbus::createProxy(*Connection, BusDaemon::Name, BusDaemon::Path);
    std::uint32_t KWinProcess = 0;
    Bus->callMethod("GetConnectionUnixProcessID")
        .onInterface(BusDaemon::Interface)
        .withArguments(std::string(KWin::Name))
        .storeResultsTo(KWinProcess);
    ASSERT_EQ(kill(static_cast<pid_t>(KWinProcess), SIGKILL), 0);
    ASSERT_TRUE(Running.Sink.WaitUntilEnded());
    EXPECT_EQ(ErrorOfRun(Running.Sink),
              "Stopped watching the windows of KDE Plasma: KWin left the session bus. "
              "Start watching again once KDE Plasma is back.");

    EXPECT_FALSE(KWinOnSessionBus());
    TRunningSource Again;
    EXPECT_FALSE(Again.WaitUntilListening());
    EXPECT_EQ(ErrorOfRun(Again.Sink),
              "Nudgekit cannot watch the windows of KDE Plasma: KWin is not running on this session's bus.");
}

} // namespace
