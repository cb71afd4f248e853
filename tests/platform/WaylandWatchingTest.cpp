// Watching from a real desktop's windows to a stimulus at a fake Pavlok service: the engine chooses the
// desktop's route itself, as the window does, and a native Wayland window changes its title. Run inside
// each desktop's session by its wrapper script.
#include "devices/PavlokDevice.h"
#include "engine/WatchEngine.h"
#include "platform/TitleSources.h"
#include "platform/kwin/KWinTestKit.h"
#include "support/FakeHttpsServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

class WaylandWatching : public testing::Test {
protected:
    TFakeHttpsServer Pavlok;
    std::mutex Mutex;
    std::vector<std::string> Lines;
    std::unique_ptr<TWatchEngine> Engine;

    void SetUp() override {
        TEngineSetup Setup;
        auto Device = std::make_shared<TPavlokDevice>("pk_wayland", Pavlok.Endpoint(),
                                                      TPavlokTimings{10000ms, 10000ms});
        Setup.Rules.push_back(TWatchRule{
            "Main window", u"Blocked by Cold Turkey", stBeep, 40, {{std::move(Device), "Band", {}}}});
        Engine = std::make_unique<TWatchEngine>(std::move(Setup),
                                                TWatchEngine::TSourceChooser(&ChooseTitleSources),
                                                [this](const TEngineEvent& Event) {
                                                    std::lock_guard Lock(Mutex);
                                                    if (!Event.Line.empty())
                                                        Lines.push_back(Event.Line);
                                                });
        ASSERT_TRUE(Engine->WaitUntilListening(FailureBound)) << Log();
    }

    std::string Log() {
        std::lock_guard Lock(Mutex);
        std::string All;
        for (const std::string& Line : Lines)
            All += Line + "\n";
        return All;
    }

    // Waits for Count stimuli in all and makes sure no further one follows what the engine has seen.
    void ExpectStimuli(std::size_t Count) {
        ASSERT_TRUE(Pavlok.WaitForRequests(Count, FailureBound)) << Log();
        Engine->WaitUntilHandled();
        EXPECT_EQ(Pavlok.Requests().size(), Count) << Log();
    }
};

TEST_F(WaylandWatching, EachTimeAWindowShowsTheTextOneStimulusGoesOut) {
    {
        // A title that changes to the text and back.
        TTitledWindow Window;
        Window.Open("New tab - Browser");
        Window.SetTitle("Blocked by Cold Turkey - Browser");
        ExpectStimuli(1);
        Window.SetTitle("New tab - Browser");
        Window.Close();
    }
    {
        // A window that opens already showing it, and is closed while it does.
        TTitledWindow Window;
        Window.Open("Blocked by Cold Turkey - Browser");
        ExpectStimuli(2);
        Window.Close();
    }
    // The closed window is forgotten: a new one showing the text is one more.
    TTitledWindow Window;
    Window.Open("Blocked by Cold Turkey - Browser");
    ExpectStimuli(3);
    Window.Close();
    Engine.reset();
    EXPECT_EQ(Pavlok.Requests().size(), 3u) << Log();
}

} // namespace
