// Watch mode of the main window against a real X display: another X client (TX11TestClient) shows the text
// in its window's title, and the selected shocker's service (Pavlok's, OpenShock's in one test) is a local
// fake that records stimuli.
#include "app/NudgekitWindow.h"
#include "gui/MainForm.h"
#include "gui/MessageBoxes.h"
#include "gui/ValueListEditor.h"
#include "support/FakeHttpsServer.h"
#include "support/OpenShockRequests.h"
#include "support/StalledResolver.h"
#include "support/TempDataFolder.h"
#include "support/qt/DialogTestHelpers.h"
#include "support/qt/LogMessages.h"
#include "support/qt/SimulatedBrowser.h"
#include "support/qt/TrayIconClick.h"
#include "support/x11/X11TestClient.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTimer>

#include <gmock/gmock.h>

#include <chrono>
#include <memory>
#include <regex>
#include <string>
#include <unistd.h>
#include <vector>

using namespace std::chrono_literals;

namespace {

// Other tests may change window titles on the same display at the same time: the text is this process's.
const std::string Text = "Blocked by Cold Turkey " + std::to_string(getpid());
const char* const ChoiceControls[] = {"ShockerComboBox",     "ConfigureShockersButton",
                                      "TitleSearchTextEdit", "StimulusTypeComboBox",
                                      "IntensitySpinEdit",   "SendButton"};

std::size_t Triggers(const TMainForm& Window) {
    std::size_t Count = 0;
    for (const std::string& Message : LogMessages(Window))
        Count += Message.rfind("Triggered ", 0) == 0;
    return Count;
}

std::vector<bool> ChoiceControlsEnabled(const TMainForm& Window) {
    std::vector<bool> Enabled;
    for (const char* Name : ChoiceControls)
        Enabled.push_back(Find<QWidget>(&Window, Name)->isEnabled());
    return Enabled;
}

class WatchingTest : public testing::Test {
protected:
    void SetUp() override {
        if (!Client.Connected())
            GTEST_SKIP() << "No X display to test with.";
        DataFolder.WriteDataFile("settings.dat", "[General]\r\nShowWelcomeMessage=0\r\n");
        Endpoints.Pavlok = Pavlok.Endpoint();
    }

    static void WatchForText(TMainForm& Window) {
        Find<QLineEdit>(&Window, "TitleSearchTextEdit")->setText(QString::fromStdString(Text));
    }

    void UsePavlokShocker() {
        DataFolder.WriteDataFile("shockers.dat", "[a]\r\nType=Pavlok\r\nName=Arm\r\nApiToken=secret\r\n");
    }

    static void ClickWatchButton(TMainForm& Window) {
        QTest::mouseClick(Find<QPushButton>(&Window, "WatchButton"), Qt::LeftButton);
    }

    // Shows the text in the title of a window of another client until the watcher, which has just started
    // and cannot be asked when it listens, reports it; returns that window.
    xcb_window_t ShowTextUntilTriggered(TMainForm& Window) {
        const xcb_window_t Browser = Client.CreateTopLevel("neutral");
        EXPECT_TRUE(Client.WaitUntilTopLevel(Browser));
        for (int Attempt = 0; Attempt < 5 && Triggers(Window) == 0; ++Attempt) {
            Client.SetTitle(Browser, "neutral");
            Client.SetTitle(Browser, "Site " + Text + " - Browser");
            (void)QTest::qWaitFor([&] { return Triggers(Window) > 0; }, 2000);
        }
        EXPECT_EQ(Triggers(Window), 1u);
        return Browser;
    }

    TTempDataFolder DataFolder;
    TFakeHttpsServer Pavlok;
    TServiceEndpoints Endpoints;
    TX11TestClient Client;
};

TEST_F(WatchingTest, StartingNeedsATextAndAShockerAndOtherwiseChangesNothing) {
    struct TCase {
        const char* SearchText;
        bool WithShocker;
        const char* Message;
    };
    const TCase Cases[] = {
        {"", true, "No text to find entered. Enter the text to find in window titles."},
        {" \t ", true, "No text to find entered. Enter the text to find in window titles."},
        {Text.c_str(), false, "No shocker selected. Add one with \"Configure shockers\"."},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Message);
        if (Case.WithShocker)
            UsePavlokShocker();
        else
            DataFolder.WriteDataFile("shockers.dat", "");
        TNudgekitWindow Window(Endpoints);
        Find<QLineEdit>(&Window, "TitleSearchTextEdit")->setText(Case.SearchText);
        TMessageBoxScript Boxes;
        ClickWatchButton(Window);
        ASSERT_EQ(Boxes.Shown.size(), 1u);
        EXPECT_EQ(Boxes.Shown[0].Kind, mbError);
        EXPECT_EQ(Boxes.Shown[0].Text, Case.Message);
        EXPECT_EQ(Find<QPushButton>(&Window, "WatchButton")->text(), "Start watching");
        EXPECT_THAT(ChoiceControlsEnabled(Window), testing::Each(true));
        EXPECT_EQ(Find<QLineEdit>(&Window, "TitleSearchTextEdit")->text(), Case.SearchText);
    }
}

TEST_F(WatchingTest, AMatchSendsTheChosenStimulusOnceAndStoppingEndsIt) {
    UsePavlokShocker();
    TNudgekitWindow Window(Endpoints);
    Find<QComboBox>(&Window, "StimulusTypeComboBox")->setCurrentIndex(1);
    Find<QSpinBox>(&Window, "IntensitySpinEdit")->setValue(42);
    // Blanks at the ends are not part of the text.
    Find<QLineEdit>(&Window, "TitleSearchTextEdit")->setText(QString::fromStdString("  " + Text + "\t "));

    ClickWatchButton(Window);
    EXPECT_EQ(Find<QPushButton>(&Window, "WatchButton")->text(), "Stop watching");
    EXPECT_THAT(ChoiceControlsEnabled(Window), testing::Each(false));
    EXPECT_TRUE(Find<QPushButton>(&Window, "WatchButton")->isEnabled());

    const xcb_window_t Browser = ShowTextUntilTriggered(Window);
    ASSERT_TRUE(Pavlok.WaitForRequests(1, 10s));
    // A later title that keeps the text is no new match.
    Client.SetTitle(Browser, "Other page " + Text);
    QTest::qWait(300);
    EXPECT_THAT(LogMessages(Window), testing::ElementsAre("Triggered Zap at intensity 42"));
    ASSERT_EQ(Pavlok.Requests().size(), 1u);
    EXPECT_THAT(Pavlok.Requests()[0],
                testing::ContainsRegex(R"("stimulusType" *: *"zap", *"stimulusValue" *: *42 )"));

    ClickWatchButton(Window);
    EXPECT_EQ(Find<QPushButton>(&Window, "WatchButton")->text(), "Start watching");
    EXPECT_THAT(ChoiceControlsEnabled(Window), testing::Each(true));
    Client.SetTitle(Browser, "neutral");
    Client.SetTitle(Browser, Text);
    const xcb_window_t Another = Client.CreateTopLevel(Text);
    Client.SetTitle(Another, "b " + Text);
    QTest::qWait(300);
    EXPECT_EQ(Triggers(Window), 1u);
    EXPECT_EQ(Pavlok.Requests().size(), 1u);
}

TEST_F(WatchingTest, StartingAgainWatchesAfreshAndClosingWhileWatchingStopsTheWatcher) {
    UsePavlokShocker();
    auto Window = std::make_unique<TNudgekitWindow>(Endpoints);
    WatchForText(*Window);
    ClickWatchButton(*Window);
    const xcb_window_t Browser = ShowTextUntilTriggered(*Window);
    // Stopping gives up a stimulus still on its way: the first one arrives before watching stops.
    ASSERT_TRUE(Pavlok.WaitForRequests(1, 10s));
    ClickWatchButton(*Window);
    ClickWatchButton(*Window);
    // The new watcher's set of matched windows starts empty: the next change that shows the text counts.
    for (int Attempt = 0; Attempt < 5 && Triggers(*Window) < 2; ++Attempt) {
        Client.SetTitle(Browser, "again " + std::to_string(Attempt) + " " + Text);
        (void)QTest::qWaitFor([&] { return Triggers(*Window) >= 2; }, 2000);
    }
    EXPECT_EQ(Triggers(*Window), 2u);
    ASSERT_TRUE(Pavlok.WaitForRequests(2, 10s));

    Window.reset();
    Client.SetTitle(Browser, "neutral");
    Client.SetTitle(Browser, Text);
    QTest::qWait(300);
    EXPECT_EQ(Pavlok.Requests().size(), 2u);
}

// An OpenShock shocker as a user sets it up: added through the dialogs with the token the browser brings
// back, then a test stimulus and a match, each reaching the service as exactly one control request.
TEST_F(WatchingTest, AnOpenShockShockerAddedThroughTheDialogsGetsTheTestStimulusAndTheMatch) {
    const std::string Token = "Q7xv2LmN9pRt4sWy8zAb3cDe6fGh1iJk5lMn0oPq7rSt2uVw9xYz4aBc8dEf3gHi";
    const std::string ShockerId = "0b6a2f4e-3c1d-4e5f-8a9b-7c6d5e4f3a2b";
    TFakeHttpsServer OpenShock;
    Endpoints.OpenShock = OpenShock.Endpoint();
    DataFolder.WriteDataFile("shockers.dat", "");
    TNudgekitWindow Window(Endpoints);
    Window.show();
    TSimulatedBrowser Browser;

    WhenModalShows([&](QDialog& Configure) {
        WhenModalShows([&](QDialog& Add) {
            Find<QComboBox>(&Add, "DeviceModelComboBox")->setCurrentIndex(dmOpenShock);
            QTest::keyClicks(Find<QLineEdit>(&Add, "NameEdit"), "Neck");
            QTest::mouseClick(Find<QPushButton>(&Add, "GetTokenButton"), Qt::LeftButton);
            EXPECT_THAT(Browser.Return(Token), testing::StartsWith("HTTP/1.1 200 "));
            EXPECT_TRUE(QTest::qWaitFor(
                [&] { return Find<QLineEdit>(&Add, "TokenEdit")->text().toStdString() == Token; }, 10000));
            QTest::mouseClick(Find<QPushButton>(&Add, "OKButton"), Qt::LeftButton);
        });
        QTest::mouseClick(Find<QPushButton>(&Configure, "AddButton"), Qt::LeftButton);
        auto* Values = Find<TValueListEditor>(&Configure, "SettingsValueListEditor");
        QTest::keyClicks(OpenValueEditor(*Values, "Shocker GUID"), QString::fromStdString(ShockerId));
        Configure.close();
        if (Configure.isVisible()) {
            ADD_FAILURE() << "the configure dialog refused to close";
            Configure.done(QDialog::Rejected);
        }
    });
    QTest::mouseClick(Find<QPushButton>(&Window, "ConfigureShockersButton"), Qt::LeftButton);
    EXPECT_THAT(DataFolder.ReadDataFile("shockers.dat"),
                testing::MatchesRegex("\\[\\{[0-9A-F-]+\\}\\]\r\nType=OpenShock\r\nName=Neck\r\nToken=" +
                                      Token + "\r\nShockerId=" + ShockerId + "\r\nServer=\r\n"));
    ASSERT_EQ(Find<QComboBox>(&Window, "ShockerComboBox")->currentText(), "Neck");

    Find<QComboBox>(&Window, "StimulusTypeComboBox")->setCurrentIndex(1);
    Find<QSpinBox>(&Window, "IntensitySpinEdit")->setValue(42);
    const std::string Request = OpenShockControlRequest("localhost:" + std::to_string(OpenShock.Port()),
                                                        Token, ShockerId, "Shock", 42);
    QTest::mouseClick(Find<QPushButton>(&Window, "SendButton"), Qt::LeftButton);
    ASSERT_TRUE(OpenShock.WaitForRequests(1, 10s));
    EXPECT_EQ(OpenShock.Requests()[0], Request);

    WatchForText(Window);
    ClickWatchButton(Window);
    // As ShowTextUntilTriggered does, whose count the test stimulus would upset: the watcher has just
    // started and cannot be asked when it listens.
    const xcb_window_t Browsing = Client.CreateTopLevel("neutral");
    ASSERT_TRUE(Client.WaitUntilTopLevel(Browsing));
    for (int Attempt = 0; Attempt < 5 && Triggers(Window) < 2; ++Attempt) {
        Client.SetTitle(Browsing, "neutral");
        Client.SetTitle(Browsing, "Site " + Text + " - Browser");
        (void)QTest::qWaitFor([&] { return Triggers(Window) >= 2; }, 2000);
    }
    ASSERT_TRUE(OpenShock.WaitForRequests(2, 10s));
    EXPECT_EQ(OpenShock.Requests()[1], Request);
    EXPECT_THAT(LogMessages(Window),
                testing::ElementsAre("Triggered Zap at intensity 42", "Triggered Zap at intensity 42"));
    ClickWatchButton(Window);
}

// On a network that swallows DNS queries, a device may be looking up its service's host name when the
// user stops watching or closes the window; neither may wait for that lookup.
TEST_F(WatchingTest, StoppingAndClosingDoNotWaitForAHostNameLookup) {
    struct TCase {
        const char* Shockers;
        bool SendFirst; // a Pavlok looks up only when a stimulus goes out; a PiShock as soon as it exists
    };
    const TCase Cases[] = {
        {"[p]\r\nType=Pavlok\r\nName=Arm\r\nApiToken=secret\r\n", true},
        {"[s]\r\nType=PiShock\r\nName=Leg\r\nUsername=ann\r\nApiKey=key\r\nUserId=1\r\n"
         "ClientId=2\r\nShockerId=3\r\n",
         false},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Shockers);
        for (const bool Closing : {false, true}) {
            SCOPED_TRACE(Closing ? "closing the window" : "stopping watching");
            // A resolver of its own each time: lookups of one host name through one resolver are shared, so
            // a second start on the same one would only join the lookup the first left stalled.
            TStalledResolver Stalled;
            Endpoints.Pavlok = {"api.invalid", 443, {}, Stalled.Resolver()};
            Endpoints.PiShock = {"broker.invalid", 443, {}, Stalled.Resolver()};
            DataFolder.WriteDataFile("shockers.dat", Case.Shockers);
            auto Window = std::make_unique<TNudgekitWindow>(Endpoints);
            WatchForText(*Window);
            if (Case.SendFirst)
                QTest::mouseClick(Find<QPushButton>(Window.get(), "SendButton"), Qt::LeftButton);
            ClickWatchButton(*Window);
            ASSERT_TRUE(Stalled.WaitUntilAsked(1, 10s));

            using TClock = std::chrono::steady_clock;
            const auto Started = TClock::now();
            if (Closing)
                Window.reset();
            else
                ClickWatchButton(*Window);
            EXPECT_LT(TClock::now() - Started, 200ms);
            if (!Closing) {
                EXPECT_EQ(Find<QPushButton>(Window.get(), "WatchButton")->text(), "Start watching");
            }
        }
    }
}

// Needs a window manager; the notification area (trayer in scripts/test.sh) decides which way it goes.
TEST_F(WatchingTest, MinimizingWhileWatchingHidesTheWindowInTheNotificationArea) {
    UsePavlokShocker();
    TNudgekitWindow Window(Endpoints);
    Window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Window));

    // Idle: an ordinary minimized window.
    Window.showMinimized();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Window.isMinimized(); }, 5000));
    QTest::qWait(100);
    EXPECT_TRUE(Window.isVisible());
    EXPECT_EQ(Window.findChild<QSystemTrayIcon*>("TrayIcon"), nullptr);
    Window.showNormal();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Window.isMinimized(); }, 5000));

    ClickWatchButton(Window);
    auto* TrayIcon = Find<QSystemTrayIcon>(&Window, "TrayIcon");
    ASSERT_NE(TrayIcon, nullptr);
    EXPECT_FALSE(TrayIcon->isVisible());
    EXPECT_FALSE(TrayIcon->icon().isNull());
    Window.showMinimized();
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        // Hidden, the window could not be brought back: it stays an ordinary minimized window.
        ASSERT_TRUE(QTest::qWaitFor([&] { return Window.isMinimized(); }, 5000));
        QTest::qWait(100);
        EXPECT_TRUE(Window.isVisible());
        EXPECT_FALSE(TrayIcon->isVisible());
        return;
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Window.isVisible() && TrayIcon->isVisible(); }, 5000));
    EXPECT_EQ(TrayIcon->toolTip(), "Nudgekit is watching window titles\nNo stimulus sent yet");

    const auto Restored = [&] { return Window.isVisible() && !TrayIcon->isVisible(); };
    ASSERT_TRUE(ClickTrayIconUntil(*TrayIcon, Restored));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !Window.isMinimized(); }, 5000));
    EXPECT_EQ(Find<QPushButton>(&Window, "WatchButton")->text(), "Stop watching");
}

// The tray menu's pause and the guard rails as a user meets them: a ceiling and a daily cap from
// settings.dat, kept there as stimuli go out; test stimuli untouched by either.
TEST_F(WatchingTest, TheTrayMenuPausesMatchesAndResumeLetsTheNextOneSend) {
    UsePavlokShocker();
    DataFolder.WriteDataFile("settings.dat", "[General]\r\nShowWelcomeMessage=0\r\n\r\n[GuardRails]\r\n"
                                             "Ceiling=30\r\nDailyCap=2\r\n");
    TNudgekitWindow Window(Endpoints);
    const QString Caption = Window.windowTitle();
    Find<QSpinBox>(&Window, "IntensitySpinEdit")->setValue(42);
    WatchForText(Window);
    ClickWatchButton(Window);
    auto* TrayMenu = Find<QMenu>(&Window, "TrayMenu");
    ASSERT_NE(TrayMenu, nullptr);
    std::vector<std::string> Items;
    for (const QAction* Item : TrayMenu->actions())
        Items.push_back(Item->isSeparator() ? "-" : Item->text().toStdString());
    EXPECT_THAT(Items,
                testing::ElementsAre("Show Nudgekit", "Pause for 15 minutes", "Stop watching", "-", "Quit"));

    ShowTextUntilTriggered(Window);
    auto* PauseMenuItem = Find<QAction>(&Window, "PauseMenuItem");
    PauseMenuItem->trigger();
    EXPECT_THAT(Window.windowTitle().toStdString(),
                testing::MatchesRegex(Caption.toStdString() + " - paused until [0-9][0-9]:[0-9][0-9]"));
    EXPECT_EQ(PauseMenuItem->text(), "Resume");
    // The status bar says it too, for a window whose title is out of sight.
    auto* Status = Find<QLabel>(&Window, "RulesStatusLabel");
    ASSERT_NE(Status, nullptr);
    EXPECT_FALSE(Status->isHidden());
    EXPECT_THAT(Status->text().toStdString(),
                testing::MatchesRegex("Matches paused until [0-9][0-9]:[0-9][0-9]\\."));
    Client.SetTitle(Client.CreateTopLevel("neutral"), "Paused " + Text);
    QTest::qWait(1500);
    EXPECT_EQ(Triggers(Window), 1u);

    PauseMenuItem->trigger();
    EXPECT_EQ(Window.windowTitle(), Caption);
    EXPECT_EQ(PauseMenuItem->text(), "Pause for 15 minutes");
    EXPECT_TRUE(Status->isHidden());
    Client.SetTitle(Client.CreateTopLevel("neutral"), "Resumed " + Text);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Triggers(Window) == 2; }, 10000));
    ASSERT_TRUE(Pavlok.WaitForRequests(2, 10s));
    const std::vector<std::string> Messages = LogMessages(Window);
    ASSERT_EQ(Messages.size(), 5u);
    EXPECT_EQ(Messages[0], "Triggered Vibrate at intensity 30 (chosen 42, held to the ceiling of 30)");
    EXPECT_THAT(Messages[1], testing::MatchesRegex("Paused: matches send nothing until [0-9:]+\\."));
    EXPECT_EQ(Messages[2], "The pause is over; it skipped 1 match.");
    EXPECT_EQ(Messages[3], "Triggered Vibrate at intensity 30 (chosen 42, held to the ceiling of 30)");
    EXPECT_EQ(
        Messages[4],
        "The daily cap of 2 answered matches is reached: further matches are skipped until a slot frees.");
    // Kept on a thread of its own, right after the stimulus.
    const std::regex Kept("\\[GuardRailSends\\]\r\nTimes=[0-9]+ [0-9]+\r\n");
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return std::regex_search(DataFolder.ReadDataFile("settings.dat"), Kept); }, 10000))
        << DataFolder.ReadDataFile("settings.dat");

    // Stopping from the menu; the Send button then goes past the cap and the ceiling.
    Find<QAction>(&Window, "StopWatchingMenuItem")->trigger();
    EXPECT_EQ(Find<QPushButton>(&Window, "WatchButton")->text(), "Start watching");
    QTest::mouseClick(Find<QPushButton>(&Window, "SendButton"), Qt::LeftButton);
    ASSERT_TRUE(Pavlok.WaitForRequests(3, 10s));
    EXPECT_EQ(LogMessages(Window).back(), "Triggered Vibrate at intensity 42");
}

TEST_F(WatchingTest, QuitInTheTrayMenuEndsTheEventLoopWhileWatching) {
    UsePavlokShocker();
    auto Window = std::make_unique<TNudgekitWindow>(Endpoints);
    WatchForText(*Window);
    ClickWatchButton(*Window);
    Window->showMinimized();
    QTimer::singleShot(0, Find<QAction>(Window.get(), "QuitMenuItem"), &QAction::trigger);
    QTimer Guard;
    Guard.setSingleShot(true);
    QObject::connect(&Guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    Guard.start(10000);
    EXPECT_EQ(QApplication::exec(), 0);
    // What the program does next: the window goes while watching, the watcher first.
    Window.reset();
}

// Nobody touches the window: the start watches with the kept choices, from the notification area when there
// is one, and a title that shows the text sends the kept stimulus.
TEST_F(WatchingTest, WithStartWatchingOnAStartWatchesAtOnceWithTheKeptChoices) {
    UsePavlokShocker();
    DataFolder.WriteDataFile("settings.dat", "[General]\r\nShowWelcomeMessage=0\r\n\r\n"
                                             "[StartUp]\r\nStartWatching=1\r\n\r\n"
                                             "[MainWindow]\r\nStimulusType=2\r\nIntensity=12\r\n"
                                             "TitleSearchText=" +
                                                 Text + "\r\n");
    TNudgekitWindow Window(Endpoints);
    Window.ShowAtStart(false);
    EXPECT_EQ(Find<QPushButton>(&Window, "WatchButton")->text(), "Stop watching");
    EXPECT_THAT(ChoiceControlsEnabled(Window), testing::Each(false));
    auto* TrayIcon = Find<QSystemTrayIcon>(&Window, "TrayIcon");
    ASSERT_NE(TrayIcon, nullptr);
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        EXPECT_FALSE(Window.isVisible());
        EXPECT_TRUE(TrayIcon->isVisible());
    } else {
        EXPECT_TRUE(Window.isVisible());
        EXPECT_FALSE(TrayIcon->isVisible());
    }

    ShowTextUntilTriggered(Window);
    ASSERT_TRUE(Pavlok.WaitForRequests(1, 10s));
    EXPECT_THAT(LogMessages(Window), testing::ElementsAre("Triggered Beep at intensity 12"));
    EXPECT_THAT(Pavlok.Requests()[0],
                testing::ContainsRegex(R"("stimulusType" *: *"beep", *"stimulusValue" *: *12 )"));
}

} // namespace
