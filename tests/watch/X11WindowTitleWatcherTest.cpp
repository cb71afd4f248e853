// The watcher against a real X server: another client (the TX11TestClient connection) creates windows and
// changes their titles. Runs with or without a window manager.
#include "support/watch/TestGuiQueue.h"
#include "support/watch/X11TestClient.h"
#include "watch/WindowTitleWatcher.h"

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <unistd.h>
#include <vector>

using namespace std::chrono_literals;

namespace {

// Other tests may change window titles on the same display at the same time: the text is this process's.
const std::string Text = "Blocked by Cold Turkey " + std::to_string(getpid());

std::string InCase(std::string Title, int (*Convert)(int)) {
    for (char& Character : Title)
        Character = static_cast<char>(Convert(static_cast<unsigned char>(Character)));
    return Title;
}

std::string Repeat(std::string_view Part, int Count) {
    std::string Result;
    for (int Index = 0; Index < Count; ++Index)
        Result += Part;
    return Result;
}

class X11TitleWatcherTest : public testing::Test {
protected:
    void SetUp() override {
        if (!Client.Connected())
            GTEST_SKIP() << "No X display to test with.";
    }

    void StartWatching() {
        Watcher = std::make_unique<TWindowTitleWatcher>(
            std::u16string(Text.begin(), Text.end()), [this](TWindowTitleWatcher&) { ++Matches; },
            Queue.Poster(),
            [this](const std::string& Message) {
                std::lock_guard Lock(ProblemsMutex);
                Problems.push_back(Message);
            });
        ASSERT_TRUE(Watcher->WaitUntilListening(10s)) << (Problems.empty() ? "" : Problems.front());
        for (xcb_window_t& Sentinel : Sentinels)
            Sentinel = OpenWindow();
        Matches = 0;
    }

    bool WaitForMatches(int Count) {
        return Queue.RunUntil([&] { return Matches >= Count; }, 10s);
    }

    // A new top-level window showing "neutral", which the watcher is known to follow: it has reported the
    // window once already (not counted in Matches).
    xcb_window_t OpenWatchedWindow() {
        const xcb_window_t Window = OpenWindow();
        EXPECT_EQ(SettledMatches(0), 0);
        return Window;
    }

    // The number of notifications that the changes made so far gave, once they have all been handled. A
    // sentinel's change comes after them, so its notification comes after theirs; a short grace lets an
    // extra one show up. X reports that a title changed, not to what: changes made faster than the watcher
    // reads them are seen as the last one, so tests let each change be handled before making the next.
    int SettledMatches(int Expected) {
        // Two sentinels in turn: the one used now had its "neutral" handled before the other one reported.
        const xcb_window_t Sentinel = Sentinels[NextSentinel];
        NextSentinel = 1 - NextSentinel;
        Client.SetTitle(Sentinel, "sentinel " + Text);
        WaitForMatches(Expected + 1);
        Queue.RunUntil([] { return false; }, 100ms);
        Client.SetTitle(Sentinel, "neutral");
        const int Result = Matches - 1;
        Matches = 0;
        return Result;
    }

private:
    xcb_window_t OpenWindow() {
        const int Before = Matches;
        const xcb_window_t Window = Client.CreateTopLevel("probe " + Text);
        EXPECT_TRUE(WaitForMatches(Before + 1)) << "the watcher never saw a new window";
        Client.SetTitle(Window, "neutral");
        Matches = Before;
        return Window;
    }

protected:
    // One connection for the whole program: the server gives a new connection the ids of a closed one,
    // and a window manager may still list a closed connection's windows for a moment.
    static TX11TestClient& SharedClient() {
        static TX11TestClient Shared;
        return Shared;
    }

    TX11TestClient& Client = SharedClient();
    TTestGuiQueue Queue;
    int Matches = 0;
    std::mutex ProblemsMutex;
    std::vector<std::string> Problems;
    xcb_window_t Sentinels[2] = {XCB_WINDOW_NONE, XCB_WINDOW_NONE};
    int NextSentinel = 0;
    std::unique_ptr<TWindowTitleWatcher> Watcher;
};

struct TStep {
    int Window; // 0 or 1
    std::string Title;
    bool Reported;
};

struct TTitleCase {
    const char* Name;
    std::vector<TStep> Steps;
};

TEST_F(X11TitleWatcherTest, ReportsEachTopLevelWindowWhoseTitleComesToContainTheText) {
    const int Size = static_cast<int>(Text.size());
    const std::vector<TTitleCase> Cases = {
        {"a title that keeps the text", {{0, "a " + Text, true}, {0, "b " + Text, false}, {0, Text, false}}},
        {"re-armed by a title without the text", {{0, Text, true}, {0, "other", false}, {0, Text, true}}},
        {"case matters", {{0, InCase(Text, tolower), false}, {0, InCase(Text, toupper), false}}},
        {"two windows", {{0, Text, true}, {1, "x " + Text, true}, {0, "y " + Text, false}}},
        {"text ends at code unit 512", {{0, std::string(512 - Size, 'a') + Text, true}}},
        {"text ends at code unit 513", {{0, std::string(513 - Size, 'a') + Text, false}}},
        {"units, not bytes: two-byte characters", {{0, Repeat("\xC3\xA9", 512 - Size) + Text, true}}},
        // Ends at unit 513 or 514, but well within 512 code points.
        {"units, not code points: surrogate pairs",
         {{0, Repeat("\xF0\x9F\x98\x80", (513 - Size + 1) / 2) + Text, false}}},
    };
    StartWatching();
    for (const TTitleCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        const xcb_window_t Windows[2] = {OpenWatchedWindow(), OpenWatchedWindow()};
        for (const TStep& Step : Case.Steps) {
            SCOPED_TRACE(Step.Title.substr(0, 40));
            Client.SetTitle(Windows[Step.Window], Step.Title);
            EXPECT_EQ(SettledMatches(Step.Reported), Step.Reported ? 1 : 0);
        }
    }
}

TEST_F(X11TitleWatcherTest, ReadsTheTitlePropertyThatChanged) {
    StartWatching();
    // _NET_WM_NAME changes first; WM_NAME, not yet updated, must not be what is read.
    const xcb_window_t Modern = OpenWatchedWindow();
    Client.SetTitle(Modern, Text, TX11TestClient::tpNetWmName);
    EXPECT_EQ(SettledMatches(1), 1);
    // Once _NET_WM_NAME is there, WM_NAME is only its legacy copy: it neither reports nor re-arms.
    Client.SetTitle(Modern, "legacy copy", TX11TestClient::tpWmName);
    EXPECT_EQ(SettledMatches(0), 0);
    Client.SetTitle(Modern, "b " + Text, TX11TestClient::tpNetWmName);
    EXPECT_EQ(SettledMatches(0), 0);

    // Clients without _NET_WM_NAME, in the encodings WM_NAME comes in.
    const std::vector<std::pair<std::string, std::string>> Legacy = {
        {"UTF8_STRING", "\xC3\xA9 " + Text},
        {"STRING", "caf\xE9 " + Text},
        {"COMPOUND_TEXT", "\x1B%G\xC3\xA9 " + Text + "\x1B%@"},
    };
    for (const auto& [Type, Bytes] : Legacy) {
        SCOPED_TRACE(Type);
        const xcb_window_t Window = OpenWatchedWindow();
        Client.DeleteNetWmName(Window);
        EXPECT_EQ(SettledMatches(0), 0);
        Client.SetLegacyTitle(Window, Type, Bytes);
        EXPECT_EQ(SettledMatches(1), 1);
    }
}

TEST_F(X11TitleWatcherTest, IgnoresChildWindowsAndWindowsOfItsOwnProcess) {
    StartWatching();
    const xcb_window_t Parent = OpenWatchedWindow();
    const xcb_window_t Child = Client.CreateChild(Parent);
    Client.SetTitle(Child, Text);
    EXPECT_EQ(SettledMatches(0), 0);

    // The same window twice, once in our process and once in another one.
    TX11TestClient::TWindowOptions Ours{XCB_WINDOW_NONE, static_cast<std::uint32_t>(getpid()), false};
    TX11TestClient::TWindowOptions Theirs{XCB_WINDOW_NONE, static_cast<std::uint32_t>(getppid()), false};
    const xcb_window_t Own = Client.CreateTopLevel("neutral", Ours);
    const xcb_window_t Foreign = Client.CreateTopLevel("neutral", Theirs);
    ASSERT_TRUE(Client.WaitUntilTopLevel(Own));
    ASSERT_TRUE(Client.WaitUntilTopLevel(Foreign));
    Client.SetTitle(Own, Text);
    EXPECT_EQ(SettledMatches(0), 0);
    Client.SetTitle(Foreign, Text);
    EXPECT_EQ(SettledMatches(1), 1);
}

TEST_F(X11TitleWatcherTest, ForgetsADestroyedWindowWhoseIdComesBack) {
    StartWatching();
    const xcb_window_t Window = OpenWatchedWindow();
    Client.SetTitle(Window, Text);
    EXPECT_EQ(SettledMatches(1), 1);

    Client.Destroy(Window);
    TX11TestClient::TWindowOptions SameId{Window, 0, false};
    Client.CreateTopLevel("new " + Text, SameId);
    ASSERT_TRUE(Client.WaitUntilTopLevel(Window));
    EXPECT_EQ(SettledMatches(1), 1);
}

TEST_F(X11TitleWatcherTest, WindowsThatExistAtStartCountFromTheirNextChange) {
    const xcb_window_t Existing = Client.CreateTopLevel(Text);
    ASSERT_TRUE(Client.WaitUntilTopLevel(Existing));
    StartWatching();
    EXPECT_EQ(SettledMatches(0), 0);
    Client.SetTitle(Existing, "b " + Text);
    EXPECT_EQ(SettledMatches(1), 1);
}

TEST_F(X11TitleWatcherTest, DestroyingStopsAtOnceAndDropsQueuedNotifications) {
    StartWatching();
    const xcb_window_t Window = OpenWatchedWindow();
    Client.SetTitle(Window, Text);
    // Let the notification be queued, but not run.
    const auto Deadline = std::chrono::steady_clock::now() + 10s;
    while (Queue.Pending() == 0 && std::chrono::steady_clock::now() < Deadline)
        std::this_thread::sleep_for(1ms);
    ASSERT_EQ(Queue.Pending(), 1u);

    const auto Start = std::chrono::steady_clock::now();
    Watcher.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - Start, 2s);
    Queue.RunPending();
    EXPECT_EQ(Matches, 0);
}

TEST_F(X11TitleWatcherTest, TellsThatProgramsRunningDirectlyOnWaylandAreNotSeen) {
    setenv("WAYLAND_DISPLAY", "wayland-0", 1);
    StartWatching();
    unsetenv("WAYLAND_DISPLAY");
    std::lock_guard Lock(ProblemsMutex);
    ASSERT_EQ(Problems.size(), 1u);
    EXPECT_NE(Problems[0].find("X11 programs only"), std::string::npos) << Problems[0];
}

TEST_F(X11TitleWatcherTest, CanBeDestroyedRightAfterItWasCreated) {
    for (int Round = 0; Round < 20; ++Round)
        TWindowTitleWatcher(
            u"x", [](TWindowTitleWatcher&) {}, Queue.Poster());
    StartWatching();
    EXPECT_TRUE(Problems.empty());
}

} // namespace
