// The X11 source against a real X server: another client (the TX11TestClient connection) creates windows and
// changes their titles, and a recording sink shows what the source made of it. Runs with or without a
// window manager.
#include "platform/x11/X11TitleSource.h"
#include "support/RecordingTitleSink.h"
#include "support/x11/X11TestClient.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace std::chrono_literals;

namespace {

using TReports = std::vector<TTitleFact>;

std::u16string Utf16(std::string_view Ascii) {
    return std::u16string(Ascii.begin(), Ascii.end());
}

std::string Repeat(std::string_view Part, int Count) {
    std::string Result;
    for (int Index = 0; Index < Count; ++Index)
        Result += Part;
    return Result;
}

class X11TitleSourceTest : public testing::Test {
protected:
    void SetUp() override {
        if (!Client.Connected())
            GTEST_SKIP() << "No X display to test with.";
    }

    void TearDown() override {
        if (Thread.joinable()) {
            Source.RequestStop();
            Thread.join();
        }
        EXPECT_EQ(Problem, "");
    }

    void StartListening() {
        std::future<std::string> Started = Listening.get_future();
        Thread = std::thread([this] {
            bool Told = false;
            try {
                Source.Run(Sink, [&] {
                    Told = true;
                    Listening.set_value("");
                });
            } catch (const std::exception& Error) {
                if (Told)
                    Problem = Error.what();
                else
                    Listening.set_value(Error.what());
            }
        });
        ASSERT_EQ(Started.wait_for(10s), std::future_status::ready);
        ASSERT_EQ(Started.get(), "");
        Sentinel = Client.CreateTopLevel("sentinel 0");
        ASSERT_TRUE(Sink.TakeUntil(Titled(Sentinel, u"sentinel 0")));
    }

    // A top-level window that the source follows: it reported the title the window appeared with.
    xcb_window_t OpenWindow(const std::string& Title = "neutral") {
        const xcb_window_t Window = Client.CreateTopLevel(Title);
        EXPECT_TRUE(Sink.TakeUntil(Titled(Window, Utf16(Title)))) << "the source never saw a new window";
        return Window;
    }

    // What the source reported for the changes made so far: the sentinel changes after them, and its report
    // comes after theirs.
    TReports Settled() {
        const std::string Title = "sentinel " + std::to_string(++SentinelChanges);
        Client.SetTitle(Sentinel, Title);
        std::optional<TReports> Before = Sink.TakeUntil(Titled(Sentinel, Utf16(Title)));
        EXPECT_TRUE(Before) << "the source never saw the sentinel change";
        return Before.value_or(TReports{});
    }

    // One connection for the whole program: the server gives a new connection the ids of a closed one,
    // and a window manager may still list a closed connection's windows for a moment.
    static TX11TestClient& SharedClient() {
        static TX11TestClient Shared;
        return Shared;
    }

    TX11TestClient& Client = SharedClient();
    TX11TitleSource Source;
    TRecordingTitleSink Sink;
    std::promise<std::string> Listening; // why it cannot listen, or empty once it does
    std::thread Thread;
    std::string Problem; // why it stopped, written on Thread, read once it ended
    xcb_window_t Sentinel = XCB_WINDOW_NONE;
    int SentinelChanges = 0;
};

TEST_F(X11TitleSourceTest, ReportsTheTitlesOfTopLevelWindowsAsText) {
    StartListening();
    const std::vector<std::pair<std::string, std::u16string>> Titles = {
        {"Blocked by Cold Turkey", u"Blocked by Cold Turkey"},
        {"caf\xC3\xA9 \xF0\x9F\x98\x80", u"caf\u00E9 \U0001F600"},
        // 512 code units of three bytes each: the read covers every unit a match looks at.
        {Repeat("\xE2\x82\xAC", 512), std::u16string(512, u'\u20AC')},
    };
    const xcb_window_t Window = OpenWindow();
    for (const auto& [Utf8, Expected] : Titles) {
        SCOPED_TRACE(Utf8.substr(0, 30));
        Client.SetTitle(Window, Utf8);
        // Both title properties changed; WM_NAME is then only the legacy copy.
        EXPECT_EQ(Settled(), TReports{Titled(Window, Expected)});
    }
}

TEST_F(X11TitleSourceTest, ReadsTheTitlePropertyThatChanged) {
    StartListening();
    // _NET_WM_NAME changes first; WM_NAME, not yet updated, must not be what is read.
    const xcb_window_t Modern = OpenWindow();
    Client.SetTitle(Modern, "modern", TX11TestClient::tpNetWmName);
    EXPECT_EQ(Settled(), TReports{Titled(Modern, u"modern")});
    // Once _NET_WM_NAME is there, WM_NAME is only its legacy copy.
    Client.SetTitle(Modern, "legacy copy", TX11TestClient::tpWmName);
    EXPECT_EQ(Settled(), TReports{});

    // Clients without _NET_WM_NAME, in the encodings WM_NAME comes in.
    const std::vector<std::pair<std::string, std::string>> Legacy = {
        {"UTF8_STRING", "\xC3\xA9 legacy"},
        {"STRING", "caf\xE9 legacy"},
        {"COMPOUND_TEXT", "\x1B%G\xC3\xA9 legacy\x1B%@"},
    };
    const std::u16string Expected[] = {u"\u00E9 legacy", u"caf\u00E9 legacy", u"\u00E9 legacy"};
    for (std::size_t Index = 0; Index < Legacy.size(); ++Index) {
        SCOPED_TRACE(Legacy[Index].first);
        const xcb_window_t Window = OpenWindow();
        Client.DeleteNetWmName(Window);
        EXPECT_EQ(Settled(), TReports{Titled(Window, u"neutral")});
        Client.SetLegacyTitle(Window, Legacy[Index].first, Legacy[Index].second);
        EXPECT_EQ(Settled(), TReports{Titled(Window, Expected[Index])});
    }
}

TEST_F(X11TitleSourceTest, IgnoresChildWindowsAndWindowsOfItsOwnProcess) {
    StartListening();
    const xcb_window_t Parent = OpenWindow();
    const xcb_window_t Child = Client.CreateChild(Parent);
    Client.SetTitle(Child, "child");
    EXPECT_EQ(Settled(), TReports{});

    // The same window twice, once in our process and once in another one.
    TX11TestClient::TWindowOptions Ours{XCB_WINDOW_NONE, static_cast<std::uint32_t>(getpid()), false};
    TX11TestClient::TWindowOptions Theirs{XCB_WINDOW_NONE, static_cast<std::uint32_t>(getppid()), false};
    const xcb_window_t Own = Client.CreateTopLevel("own", Ours);
    const xcb_window_t Foreign = Client.CreateTopLevel("foreign", Theirs);
    ASSERT_TRUE(Client.WaitUntilTopLevel(Own));
    ASSERT_TRUE(Sink.TakeUntil(Titled(Foreign, u"foreign")));
    Client.SetTitle(Own, "own again");
    Client.Destroy(Own);
    EXPECT_EQ(Settled(), TReports{});
}

TEST_F(X11TitleSourceTest, ReportsADestroyedWindowAsGoneBeforeItsIdComesBack) {
    StartListening();
    const xcb_window_t Window = OpenWindow();
    Client.Destroy(Window);
    TX11TestClient::TWindowOptions SameId{Window, 0, false};
    Client.CreateTopLevel("back", SameId);
    ASSERT_TRUE(Client.WaitUntilTopLevel(Window));
    const std::optional<TReports> Before = Sink.TakeUntil(Titled(Window, u"back"));
    ASSERT_TRUE(Before);
    EXPECT_EQ(*Before, TReports{Gone(Window)});
}

TEST_F(X11TitleSourceTest, WindowsThatExistAtStartAreReportedAtTheirNextChange) {
    const xcb_window_t Existing = Client.CreateTopLevel("before");
    ASSERT_TRUE(Client.WaitUntilTopLevel(Existing));
    StartListening();
    EXPECT_EQ(Settled(), TReports{});
    Client.SetTitle(Existing, "after", TX11TestClient::tpNetWmName);
    EXPECT_EQ(Settled(), TReports{Titled(Existing, u"after")});
}

TEST_F(X11TitleSourceTest, StopsAtOnceWhenAskedBeforeOrWhileItRuns) {
    for (int Round = 0; Round < 20; ++Round) {
        TX11TitleSource Early;
        std::thread Runner([&] { Early.Run(Sink, [] {}); });
        Early.RequestStop();
        Runner.join();
    }
    StartListening();
    const auto Start = std::chrono::steady_clock::now();
    Source.RequestStop();
    Thread.join();
    EXPECT_LT(std::chrono::steady_clock::now() - Start, 2s);
}

} // namespace
