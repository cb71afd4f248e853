// A rule's schedule while watching, against an injected clock and time zone: outside it the rule sends and
// logs nothing, and the log hears when it opens and closes.
#include "schedule/RuleSchedules.h"
#include "engine/WatchEngine.h"
#include "platform/fake/FakeTitleSource.h"
#include "support/schedule/FakeTimeZone.h"

#include <gmock/gmock.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using testing::ElementsAre;

namespace {

// What is sent shows in the engine's log lines; the device only takes it.
class TSilentDevice : public IStimulusDevice {
public:
    void Zap(std::int32_t) override {}
    void Beep(std::int32_t) override {}
    void Vibrate(std::int32_t) override {}
    void Abandon() noexcept override {}
};

std::chrono::system_clock::time_point Dec14(int Hour, int Minute) {
    return LocalMoment(12, 14, Hour, Minute); // a Monday
}

TEST(RuleSchedules, ARuleOutsideItsScheduleSendsAndLogsNothingAndItsOpeningAndClosingAreLogged) {
    std::atomic<std::chrono::system_clock::time_point> Now = Dec14(19, 0);
    TRuleSchedules Schedules({{"Main window", true, TSchedule()},
                              {"Evening", true, TSchedule::Parse("Mon 20:00-23:30")},
                              {"Off", false, TSchedule::Parse("Mon 19:30-20:30")}},
                             std::make_unique<TFakeTimeZone>(), Now.load());
    EXPECT_EQ(Schedules.Status(Now), "Watching: Main window. \"Evening\" starts at 20:00.");

    auto Main = std::make_shared<TSilentDevice>();
    auto Evening = std::make_shared<TSilentDevice>();
    TEngineSetup Setup;
    Setup.Rules.push_back({"Main window", u"Blocked", stZap, 50, {{Main, "Band", {}}}});
    Setup.Rules.push_back({"Evening", u"YouTube", stVibrate, 30, {{Evening, "Band", {}}}});
    Setup.RuleActive = [&](const TWatchRule& Rule) {
        return Schedules.IsOpen(Rule.Name == "Evening" ? 1 : 0, Now.load());
    };
    std::mutex Mutex;
    std::vector<std::string> Lines;
    auto Desktop = std::make_shared<TFakeDesktop>();
    std::vector<std::unique_ptr<ITitleSource>> Sources;
    Sources.push_back(Desktop->MakeSource());
    TWatchEngine Engine(std::move(Setup), std::move(Sources), [&](const TEngineEvent& Event) {
        std::lock_guard Lock(Mutex);
        if (!Event.Line.empty())
            Lines.push_back(Event.Line);
    });
    ASSERT_TRUE(Engine.WaitUntilListening(10s));
    auto Show = [&](const char* Title) {
        Desktop->SetTitle(1, std::string("New tab"));
        Desktop->SetTitle(1, std::string(Title));
        ASSERT_TRUE(Desktop->WaitUntilSeen());
        Engine.WaitUntilHandled();
    };

    Show("YouTube - Blocked");
    EXPECT_TRUE(Schedules.Update(Now).empty()); // the switched-off rule's schedule is nothing to tell

    Now = Dec14(20, 30);
    EXPECT_THAT(Schedules.Update(Now),
                ElementsAre("Rule \"Evening\": its schedule opened; watching for it."));
    Show("YouTube");
    Now = Dec14(23, 30);
    EXPECT_THAT(Schedules.Update(Now),
                ElementsAre("Rule \"Evening\": its schedule closed; not watching for it."));
    Show("YouTube");
    Engine.WaitUntilHandled();

    std::lock_guard Lock(Mutex);
    // Outside its schedule "Evening" neither fired nor was passed over.
    EXPECT_THAT(Lines, ElementsAre("Triggered Zap at intensity 50", "Triggered Vibrate at intensity 30"));
}

} // namespace
