// The watcher on a fake desktop: what its source reports goes through the matcher to the owner's queue.
#include "watch/WindowTitleWatcher.h"
#include "platform/fake/FakeTitleSource.h"
#include "support/watch/TestGuiQueue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace {

struct TProblems {
    std::mutex Mutex;
    std::vector<std::string> Lines;

    TWindowTitleWatcher::TWatchProblemHandler Handler() {
        return [this](const std::string& Line) {
            std::lock_guard Lock(Mutex);
            Lines.push_back(Line);
        };
    }
    std::vector<std::string> Copy() {
        std::lock_guard Lock(Mutex);
        return Lines;
    }
};

TEST(WindowTitleWatcher, MatchesWhatItsSourceReportsAndTellsTheSourcesDescriptionOnceListening) {
    auto Desktop = std::make_shared<TFakeDesktop>();
    TTestGuiQueue Queue;
    TProblems Problems;
    int Matches = 0;
    TWindowTitleWatcher Watcher(
        u"Blocked", [&](TWindowTitleWatcher&) { ++Matches; }, Queue.Poster(), Problems.Handler(),
        Desktop->MakeSources("Only part of the desktop is seen."));
    ASSERT_TRUE(Watcher.WaitUntilListening(10s));

    Desktop->SetTitle(1, std::string("Blocked page"));
    ASSERT_TRUE(Queue.RunUntil([&] { return Matches == 1; }, 10s));
    // Told on the watcher thread once listening, before any change was handled.
    EXPECT_EQ(Problems.Copy(), std::vector<std::string>{"Only part of the desktop is seen."});
    EXPECT_TRUE(Watcher.AnyWindowShowsText());
    // Gone and back with the same handle: a new window, a new match.
    Desktop->CloseWindow(1);
    ASSERT_TRUE(Desktop->WaitUntilSeen());
    EXPECT_FALSE(Watcher.AnyWindowShowsText());
    Desktop->SetTitle(1, std::string("Blocked again"));
    EXPECT_TRUE(Queue.RunUntil([&] { return Matches == 2; }, 10s));
}

TEST(WindowTitleWatcher, TellsWhyItsSourceFailed) {
    auto Desktop = std::make_shared<TFakeDesktop>();
    Desktop->Fail("The display went away.");
    TTestGuiQueue Queue;
    TProblems Problems;
    {
        TWindowTitleWatcher Watcher(u"Blocked", {}, Queue.Poster(), Problems.Handler(),
                                    Desktop->MakeSources());
        EXPECT_FALSE(Watcher.WaitUntilListening(10s));
    }
    EXPECT_EQ(Problems.Copy(), std::vector<std::string>{"The display went away."});
}

TEST(WindowTitleWatcher, RefusesAnEmptyText) {
    TTestGuiQueue Queue;
    auto Desktop = std::make_shared<TFakeDesktop>();
    EXPECT_THROW(TWindowTitleWatcher(u"", {}, Queue.Poster(), {}, Desktop->MakeSources()),
                 std::invalid_argument);
}

} // namespace
