// The freedesktop notices against a fake org.freedesktop.Notifications on a private session bus, alone and
// fed by watching on a fake desktop with the warning on and off.
#include "platform/freedesktop/FreedesktopNotifier.h"
#include "engine/WarningNotices.h"
#include "engine/WatchEngine.h"
#include "platform/fake/FakeTitleSource.h"
#include "support/EnvironmentVariable.h"
#include "support/FakeNotifications.h"

#include <gmock/gmock.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using testing::ElementsAre;

namespace {

class FreedesktopNotifierTest : public testing::Test {
protected:
    void SetUp() override {
        if (Bus.Address.empty())
            GTEST_SKIP() << "dbus-daemon could not start a session bus.";
        Address.emplace("DBUS_SESSION_BUS_ADDRESS", Bus.Address);
    }

    TPrivateBus Bus;
    std::optional<TEnvironmentVariable> Address;
};

TEST_F(FreedesktopNotifierTest, TheCalledOffNoticeReplacesTheWarningsOwn) {
    TFakeNotifications Service;
    TFreedesktopNotifier Notifier;
    Notifier.Show({"Zap in 10 s: leave the page", false});
    Notifier.Show({"Zap called off: the page was left.", true});
    ASSERT_TRUE(Service.WaitForCalls(2));
    const auto Calls = Service.Received();
    ASSERT_EQ(Calls.size(), 2u);
    EXPECT_EQ(Calls[0].App, "Nudgekit");
    EXPECT_EQ(Calls[0].Replaces, 0u);
    EXPECT_EQ(Calls[0].Summary, "Zap in 10 s: leave the page");
    EXPECT_EQ(Calls[0].Body, "");
    EXPECT_EQ(Calls[1].Replaces, Calls[0].Id);
    EXPECT_EQ(Calls[1].Summary, "Zap called off: the page was left.");
}

TEST_F(FreedesktopNotifierTest, AServiceThatNeverAnswersHoldsNobodyUp) {
    TFakeNotifications Silent(false);
    const auto Start = std::chrono::steady_clock::now();
    {
        TFreedesktopNotifier Notifier(1s);
        for (int Notice = 0; Notice < 5; ++Notice)
            Notifier.Show({"Zap in 10 s: leave the page", false});
        EXPECT_LT(std::chrono::steady_clock::now() - Start, 500ms);
    }
    // Quitting waits for the one call under way, not for a timeout per notice.
    EXPECT_LT(std::chrono::steady_clock::now() - Start, 3s);
}

class TSilentDevice : public IStimulusDevice {
public:
    void Zap(std::int32_t) override {}
    void Beep(std::int32_t) override {}
    void Vibrate(std::int32_t) override {}
};

TEST_F(FreedesktopNotifierTest, WatchingShowsAWarningAndItsZapCalledOffOnlyWithTheWarningOn) {
    for (const bool WarningOn : {true, false}) {
        SCOPED_TRACE(WarningOn ? "on" : "off");
        TFakeNotifications Service;
        auto Notifier = std::make_shared<TFreedesktopNotifier>();
        auto Desktop = std::make_shared<TFakeDesktop>();
        TEngineSetup Setup;
        Setup.Rules.push_back(
            {"Main window", u"Blocked", stZap, 60, {{std::make_shared<TSilentDevice>(), "Band", {}}}});
        if (WarningOn)
            Setup.WarnBeforeZap = TZapWarning{stVibrate, 20, 500ms};
        std::vector<std::unique_ptr<ITitleSource>> Sources;
        Sources.push_back(Desktop->MakeSource());
        auto Engine = std::make_unique<TWatchEngine>(Setup, std::move(Sources),
                                                     WithWarningNotices({}, Setup.WarnBeforeZap, Notifier));
        ASSERT_TRUE(Engine->WaitUntilListening(10s));
        Desktop->SetTitle(1, std::string("Blocked - Browser"));
        Desktop->SetTitle(1, std::string("New tab - Browser"));
        ASSERT_TRUE(Desktop->WaitUntilSeen());
        // The zap is called off when its time comes and the page is gone.
        if (WarningOn) {
            ASSERT_TRUE(Service.WaitForCalls(2));
        }
        Engine->WaitUntilHandled();
        Engine.reset();
        // The notices go out in order: once this one is there, every earlier one is too.
        Notifier->Show({"last", false});
        ASSERT_TRUE(Service.WaitForCalls(WarningOn ? 3 : 1));
        const std::vector<std::string> Expected =
            WarningOn ? std::vector<std::string>{"Zap in 0.5 s: leave the page",
                                                 "+Zap called off: the page was left.", "last"}
                      : std::vector<std::string>{"last"};
        EXPECT_EQ(Service.Texts(), Expected);
    }
}

} // namespace
