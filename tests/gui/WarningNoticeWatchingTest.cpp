// "Warn before a zap" as the desktop shows it: the real window on a real X display, the fake PiShock broker
// for the stimuli and a fake notification service on a session bus of the test's own for the notices.
#include "WatchingWindow.h"
#include "app/NudgekitWindow.h"
#include "support/EnvironmentVariable.h"
#include "support/FakeNotifications.h"
#include "support/FakePiShockBroker.h"
#include "support/TempDataFolder.h"
#include "support/qt/DialogTestHelpers.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gmock/gmock.h>

#include <optional>
#include <string>
#include <unistd.h>

namespace {

const std::string Text = "Nudgekit notice test " + std::to_string(getpid());

class WarningNoticeWatchingTest : public testing::Test {
protected:
    void SetUp() override {
        if (!Client.Connected())
            GTEST_SKIP() << "No X display to test with.";
        if (Bus.Address.empty())
            GTEST_SKIP() << "dbus-daemon could not start a session bus.";
        Address.emplace("DBUS_SESSION_BUS_ADDRESS", Bus.Address);
        Endpoints.PiShock = Broker.Endpoint();
        Data.WriteDataFile("shockers.dat",
                           "[s]\r\nType=PiShock\r\nName=Neck\r\nUsername=ann\r\nApiKey=key\r\n"
                           "UserId=1\r\nClientId=2\r\nShockerId=3\r\n");
        Data.WriteDataFile("settings.dat",
                           "[General]\r\nShowWelcomeMessage=0\r\n\r\n[WarnFirst]\r\nEnabled=1\r\n"
                           "Stimulus=0\r\nIntensity=25\r\nSeconds=2\r\n");
    }

    TPrivateBus Bus;
    std::optional<TEnvironmentVariable> Address;
    TTempDataFolder Data;
    TFakePiShockBroker Broker;
    TServiceEndpoints Endpoints;
    TX11TestClient Client;
};

TEST_F(WarningNoticeWatchingTest, TheDesktopShowsTheWarningAndThenItsZapCalledOff) {
    TFakeNotifications Service;
    TNudgekitWindow Window(Endpoints);
    Find<QComboBox>(&Window, "StimulusTypeComboBox")->setCurrentIndex(1);
    Find<QLineEdit>(&Window, "TitleSearchTextEdit")->setText(QString::fromStdString(Text));
    QTest::mouseClick(Find<QPushButton>(&Window, "WatchButton"), Qt::LeftButton);
    const xcb_window_t Browser = Client.CreateTopLevel("neutral");
    ASSERT_TRUE(Client.WaitUntilTopLevel(Browser));
    ASSERT_TRUE(ShowTextUntilTriggered(Client, Browser, Window, Text, 1));
    ASSERT_TRUE(Service.WaitForCalls(1));
    Client.SetTitle(Browser, "New tab - Browser");
    Client.Sync();
    ASSERT_TRUE(Service.WaitForCalls(2));
    EXPECT_THAT(Service.Texts(),
                testing::ElementsAre("Zap in 2 s: leave the page", "+Zap called off: the page was left."));
    EXPECT_EQ(Service.Received()[0].App, "Nudgekit");
    Client.Destroy(Browser);
}

} // namespace
