// The watcher where no X display can be reached: it must say so, not silently do nothing.
#include "watch/WindowTitleWatcher.h"
#include "support/watch/TestGuiQueue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>

using namespace std::chrono_literals;

namespace {

class TEnvironmentVariable {
public:
    TEnvironmentVariable(const char* Name, std::optional<std::string> Value) : Name(Name) {
        if (const char* Old = std::getenv(Name))
            OldValue = Old;
        if (Value)
            setenv(Name, Value->c_str(), 1);
        else
            unsetenv(Name);
    }
    ~TEnvironmentVariable() {
        if (OldValue)
            setenv(Name, OldValue->c_str(), 1);
        else
            unsetenv(Name);
    }

private:
    const char* Name;
    std::optional<std::string> OldValue;
};

struct TNoDisplayCase {
    std::optional<std::string> Display;
    std::optional<std::string> WaylandDisplay;
    std::string ExpectedPart;
};

TEST(WindowTitleWatcher, TellsWhyItCannotWatchWithoutAnXDisplay) {
    const TNoDisplayCase Cases[] = {
        {std::nullopt, std::nullopt, "no X display is set"},
        {std::nullopt, "wayland-0", "Wayland session has no X server"},
        {":4711", std::nullopt, "X display \":4711\" can't be reached"},
    };
    for (const TNoDisplayCase& Case : Cases) {
        SCOPED_TRACE(Case.ExpectedPart);
        TEnvironmentVariable Display("DISPLAY", Case.Display);
        TEnvironmentVariable WaylandDisplay("WAYLAND_DISPLAY", Case.WaylandDisplay);
        TTestGuiQueue Queue;
        std::mutex Mutex;
        std::string Problem;
        {
            TWindowTitleWatcher Watcher(
                u"Blocked", [](TWindowTitleWatcher&) { ADD_FAILURE() << "no match expected"; },
                Queue.Poster(),
                [&](const std::string& Message) {
                    std::lock_guard Lock(Mutex);
                    Problem = Message;
                });
            EXPECT_FALSE(Watcher.WaitUntilListening(10s));
        }
        EXPECT_NE(Problem.find(Case.ExpectedPart), std::string::npos) << Problem;
        EXPECT_NE(Problem.find("start watching again"), std::string::npos) << Problem;
    }
}

TEST(WindowTitleWatcher, RefusesAnEmptyText) {
    TTestGuiQueue Queue;
    EXPECT_THROW(TWindowTitleWatcher(u"", {}, Queue.Poster()), std::invalid_argument);
}

} // namespace
