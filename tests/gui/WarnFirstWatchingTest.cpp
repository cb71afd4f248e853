// "Warn before a zap" as the real window meets it on a real X display, against the fake PiShock broker: the
// warning goes out at once, the zap after the delay while the page stays, and nothing more once the page is
// left within the delay.
#include "WatchingWindow.h"
#include "app/NudgekitWindow.h"
#include "gui/MainForm.h"
#include "support/FakePiShockBroker.h"
#include "support/TempDataFolder.h"
#include "support/qt/DialogTestHelpers.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <gmock/gmock.h>

#include <chrono>
#include <string>
#include <unistd.h>
#include <vector>

using namespace std::chrono_literals;

namespace {

const std::string Text = "Nudgekit warning test " + std::to_string(getpid());

class WarnFirstWatchingTest : public testing::Test {
protected:
    void SetUp() override {
        if (!Client.Connected())
            GTEST_SKIP() << "No X display to test with.";
        Endpoints.PiShock = Broker.Endpoint();
        Data.WriteDataFile("shockers.dat",
                           "[s]\r\nType=PiShock\r\nName=Neck\r\nUsername=ann\r\nApiKey=key\r\n"
                           "UserId=1\r\nClientId=2\r\nShockerId=3\r\n");
        Data.WriteDataFile("settings.dat",
                           "[General]\r\nShowWelcomeMessage=0\r\n\r\n[WarnFirst]\r\nEnabled=1\r\n"
                           "Stimulus=0\r\nIntensity=25\r\nSeconds=2\r\n");
    }

    // The broker's messages apart from the keep-alive PINGs.
    std::vector<TBrokerMessage> Publishes() const {
        std::vector<TBrokerMessage> Found;
        for (const TBrokerMessage& Message : Broker.Messages())
            if (!IsPing(Message.Text))
                Found.push_back(Message);
        return Found;
    }

    // Watches for a zap at 60 and shows the text until the warning went out; returns the browser window.
    xcb_window_t WatchUntilWarned(TMainForm& Window) {
        Find<QComboBox>(&Window, "StimulusTypeComboBox")->setCurrentIndex(1);
        Find<QSpinBox>(&Window, "IntensitySpinEdit")->setValue(60);
        Find<QLineEdit>(&Window, "TitleSearchTextEdit")->setText(QString::fromStdString(Text));
        QTest::mouseClick(Find<QPushButton>(&Window, "WatchButton"), Qt::LeftButton);
        const xcb_window_t Browser = Client.CreateTopLevel("neutral");
        EXPECT_TRUE(Client.WaitUntilTopLevel(Browser));
        EXPECT_TRUE(ShowTextUntilTriggered(Client, Browser, Window, Text, 1));
        return Browser;
    }

    TTempDataFolder Data;
    TFakePiShockBroker Broker;
    TServiceEndpoints Endpoints;
    TX11TestClient Client;
};

TEST_F(WarnFirstWatchingTest, TheWarningThenTheZapReachTheBrokerTheDelayApart) {
    TNudgekitWindow Window(Endpoints);
    const xcb_window_t Browser = WatchUntilWarned(Window);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Publishes().size() == 2; }, 20000));
    const std::vector<TBrokerMessage> Sent = Publishes();
    EXPECT_THAT(Sent[0].Text, testing::ContainsRegex(R"("m" : "v", "i" : 25, )"));
    EXPECT_THAT(Sent[1].Text, testing::ContainsRegex(R"("m" : "s", "i" : 60, )"));
    // Two seconds apart, with room for a slow machine on the late side only.
    EXPECT_GE(Sent[1].ReceivedAt - Sent[0].ReceivedAt, 1900ms);
    EXPECT_LT(Sent[1].ReceivedAt - Sent[0].ReceivedAt, 10s);
    EXPECT_THAT(LogMessages(Window),
                testing::ElementsAre("Triggered Vibrate at intensity 25 as a warning: the zap follows in 2 s "
                                     "unless the page is left",
                                     "Triggered Zap at intensity 60"));
    Client.Destroy(Browser);
}

TEST_F(WarnFirstWatchingTest, LeavingThePageWithinTheDelayCallsTheZapOff) {
    TNudgekitWindow Window(Endpoints);
    const xcb_window_t Browser = WatchUntilWarned(Window);
    Client.SetTitle(Browser, "New tab - Browser");
    Client.Sync();
    ASSERT_TRUE(QTest::qWaitFor([&] { return LogCount(Window, "Zap cancelled") == 1; }, 10000));
    QTest::qWait(500);
    ASSERT_EQ(Publishes().size(), 1u);
    EXPECT_THAT(Publishes()[0].Text, testing::ContainsRegex(R"("m" : "v", "i" : 25, )"));
    EXPECT_EQ(LogMessages(Window).back(), "Zap cancelled: the page was left within 2 s.");
    Client.Destroy(Browser);
}

} // namespace
