// The status bar under the real window on a real X display: what the device last told about reaching its
// service while watching - a PiShock through a broker outage and back, a Pavlok's stimuli delivered and
// failed - and "Not watching" otherwise; the notification-area icon's tooltip carries it as a second line.
#include "devices/DeviceState.h"
#include "WatchingWindow.h"
#include "app/NudgekitWindow.h"
#include "gui/MainForm.h"
#include "support/FakeHttpsServer.h"
#include "support/FakePiShockBroker.h"
#include "support/TempDataFolder.h"
#include "support/qt/DialogTestHelpers.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTest>

#include <gmock/gmock.h>

#include <regex>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Other tests may change window titles on the same display at the same time: the text is this process's.
const std::string Text = "Nudgekit state test " + std::to_string(getpid());
const std::string ToolTip = "Nudgekit is watching window titles";

class DeviceStateTest : public testing::Test {
protected:
    void SetUp() override {
        if (!Client.Connected())
            GTEST_SKIP() << "No X display to test with.";
        Data.WriteDataFile("settings.dat", "[General]\r\nShowWelcomeMessage=0\r\n");
        Endpoints.Pavlok = Pavlok.Endpoint();
        Endpoints.PiShock = Broker.Endpoint();
    }

    static QLabel& StateLabel(const TMainForm& Window) { return *Find<QLabel>(&Window, "DeviceStateLabel"); }

    static void ClickWatchButton(TMainForm& Window) {
        QTest::mouseClick(Find<QPushButton>(&Window, "WatchButton"), Qt::LeftButton);
    }

    static QString TrayToolTip(const TMainForm& Window) {
        return Find<QSystemTrayIcon>(&Window, "TrayIcon")->toolTip();
    }

    TTempDataFolder Data;
    TFakeHttpsServer Pavlok;
    TFakePiShockBroker Broker;
    TServiceEndpoints Endpoints;
    TX11TestClient Client;
};

bool Matches(const std::string& Text, const std::string& Pattern) {
    return std::regex_match(Text, std::regex(Pattern));
}

// With the product's reconnect waits: 1 s after the first problem, then 2 s, 4 s.
TEST_F(DeviceStateTest, APiShockShowsConnectingConnectedAndNotConnectedThroughABrokerOutage) {
    Data.WriteDataFile("shockers.dat", "[s]\r\nType=PiShock\r\nName=Leg\r\nUsername=ann\r\nApiKey=key\r\n"
                                       "UserId=1\r\nClientId=2\r\nShockerId=3\r\n");
    TNudgekitWindow Window(Endpoints);
    Find<QLineEdit>(&Window, "TitleSearchTextEdit")->setText(QString::fromStdString(Text));
    TLabelHistory History(StateLabel(Window));

    ClickWatchButton(Window);
    const std::string Connected = "Connected to the PiShock broker";
    ASSERT_TRUE(History.WaitFor([&](const std::string& Shown) { return Shown == Connected; }, 15000))
        << History.Joined();
    EXPECT_EQ(TrayToolTip(Window), QString::fromStdString(ToolTip + "\n" + Connected));

    Broker.Stop();
    const std::string NotConnected = "Not connected: .+; trying again in ";
    ASSERT_TRUE(History.WaitFor(
        [&](const std::string& Shown) { return Matches(Shown, NotConnected + "2 s"); }, 15000))
        << History.Joined();
    Broker.Start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return StateLabel(Window).text().toStdString() == Connected; }, 20000))
        << History.Joined();

    ClickWatchButton(Window);
    EXPECT_EQ(StateLabel(Window).text(), "Not watching");
    EXPECT_EQ(TrayToolTip(Window), QString::fromStdString(ToolTip));
    // A late word from the stopped session's device changes nothing.
    QTest::qWait(300);
    const std::vector<std::string> Shown = History.Texts();

    // Before the broker went away: watching began, then the first connection; the outage: one failed attempt
    // after another, each saying when the next comes; the broker back: connected again.
    ASSERT_GE(Shown.size(), 10u) << History.Joined();
    EXPECT_THAT(std::vector(Shown.begin(), Shown.begin() + 6),
                testing::ElementsAre("Not watching", "No stimulus sent yet", "Connecting...", Connected,
                                     testing::MatchesRegex(NotConnected + "1 s"), "Connecting..."))
        << History.Joined();
    EXPECT_THAT(Shown[6], testing::MatchesRegex(NotConnected + "2 s")) << History.Joined();
    for (std::size_t Index = 6; Index + 3 < Shown.size(); Index += 2) {
        EXPECT_THAT(Shown[Index], testing::MatchesRegex(NotConnected + "[0-9]+ s")) << History.Joined();
        EXPECT_EQ(Shown[Index + 1], "Connecting...") << History.Joined();
    }
    EXPECT_THAT(std::vector(Shown.end() - 2, Shown.end()), testing::ElementsAre(Connected, "Not watching"))
        << History.Joined();
}

TEST_F(DeviceStateTest, APavlokShowsWhenItsLastStimulusWasDeliveredOrFailed) {
    Data.WriteDataFile("shockers.dat", "[p]\r\nType=Pavlok\r\nName=Arm\r\nApiToken=secret\r\n");
    TNudgekitWindow Window(Endpoints);
    Find<QLineEdit>(&Window, "TitleSearchTextEdit")->setText(QString::fromStdString(Text));
    EXPECT_EQ(StateLabel(Window).text(), "Not watching");
    ClickWatchButton(Window);
    EXPECT_EQ(StateLabel(Window).text(), "No stimulus sent yet");
    EXPECT_EQ(TrayToolTip(Window), QString::fromStdString(ToolTip + "\nNo stimulus sent yet"));
    const xcb_window_t Browser = Client.CreateTopLevel("neutral");
    ASSERT_TRUE(Client.WaitUntilTopLevel(Browser));

    struct TCase {
        int Status;
        std::string Shown; // before the time of day
        std::string After; // after it
    };
    const TCase Cases[] = {
        {200, "Last stimulus delivered at ", ""},
        {500, "Last stimulus failed at ", ": .+"},
        {200, "Last stimulus delivered at ", ""},
    };
    std::size_t Count = 0;
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Status);
        Pavlok.SetReply(
            {.Status = Case.Status, .Reason = Case.Status == 200 ? "OK" : "Internal Server Error"});
        const std::string Before = CurrentTimeOfDay();
        ASSERT_TRUE(ShowTextUntilTriggered(Client, Browser, Window, Text, ++Count));
        const auto Told = [&] {
            const std::string Shown = StateLabel(Window).text().toStdString();
            return Shown.rfind(Case.Shown, 0) == 0 && Count == Pavlok.Requests().size();
        };
        ASSERT_TRUE(QTest::qWaitFor(Told, 15000)) << StateLabel(Window).text().toStdString();
        const std::string After = CurrentTimeOfDay();
        const std::string Shown = StateLabel(Window).text().toStdString();
        EXPECT_TRUE(Matches(Shown, Case.Shown + "(" + Before + "|" + After + ")" + Case.After)) << Shown;
        EXPECT_EQ(TrayToolTip(Window), QString::fromStdString(ToolTip + "\n" + Shown));
    }

    ClickWatchButton(Window);
    EXPECT_EQ(StateLabel(Window).text(), "Not watching");
    EXPECT_EQ(TrayToolTip(Window), QString::fromStdString(ToolTip));
}

} // namespace
