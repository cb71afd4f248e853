// The rules after the main window's, watching real windows on a real X display: each rule's text reaches its
// own shockers with its own stimulus, a rule with two shockers reaches both, and a rule outside its schedule
// sends nothing. The services are local fakes that record every request.
#include "app/NudgekitWindow.h"
#include "gui/MainForm.h"
#include "gui/MessageBoxes.h"
#include "support/FakeHttpsServer.h"
#include "support/OpenShockRequests.h"
#include "support/TempDataFolder.h"
#include "support/qt/DialogTestHelpers.h"
#include "support/qt/LogMessages.h"
#include "support/x11/X11TestClient.h"

#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <gmock/gmock.h>

#include <chrono>
#include <ctime>
#include <string>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// Other tests may change window titles on the same display at the same time: the texts are this process's.
const std::string Pid = std::to_string(getpid());
const std::string MainText = "Blocked " + Pid, VideoText = "Video " + Pid, BothText = "Both " + Pid,
                  LaterText = "Later " + Pid;

// The day after today as a schedule names it: a span on it is closed now.
std::string Tomorrow() {
    const std::time_t Now = std::time(nullptr);
    std::tm Local{};
    localtime_r(&Now, &Local);
    const char* const Days[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    return Days[Local.tm_wday]; // tm_wday counts from Sunday, whose tomorrow is Days[0]
}

std::size_t StimulusLines(const TMainForm& Window) {
    std::size_t Count = 0;
    for (const std::string& Line : LogMessages(Window))
        Count += Line.find("Triggered ") != std::string::npos;
    return Count;
}

class RulesWatchingTest : public testing::Test {
protected:
    void SetUp() override {
        if (!Client.Connected())
            GTEST_SKIP() << "No X display to test with.";
        Endpoints.Pavlok = Pavlok.Endpoint();
        Endpoints.OpenShock = OpenShock.Endpoint();
        DataFolder.WriteDataFile("shockers.dat",
                                 "[a]\r\nType=Pavlok\r\nName=Arm\r\nApiToken=secret\r\n"
                                 "[b]\r\nType=OpenShock\r\nName=Neck\r\nToken=tok\r\n"
                                 "ShockerId=0b6a2f4e-3c1d-4e5f-8a9b-7c6d5e4f3a2b\r\nServer=\r\n");
    }

    // Leaves the text and shows Title in Browser until Window has logged Count stimulus lines in all; the
    // watcher has just started and cannot be asked when it listens.
    testing::AssertionResult ShowUntil(xcb_window_t Browser, const std::string& Title, TMainForm& Window,
                                       std::size_t Count) {
        for (int Attempt = 0; Attempt < 5 && StimulusLines(Window) < Count; ++Attempt) {
            Client.SetTitle(Browser, "neutral");
            Client.Sync();
            QTest::qWait(250);
            Client.SetTitle(Browser, Title);
            (void)QTest::qWaitFor([&] { return StimulusLines(Window) >= Count; }, 2500);
        }
        if (StimulusLines(Window) == Count)
            return testing::AssertionSuccess();
        auto Failure = testing::AssertionFailure() << StimulusLines(Window) << " instead of " << Count << ":";
        for (const std::string& Line : LogMessages(Window))
            Failure << "\n  " << Line;
        return Failure;
    }

    std::string OpenShockRequestFor(const std::string& Type, int Intensity) const {
        return OpenShockControlRequest("localhost:" + std::to_string(OpenShock.Port()), "tok",
                                       "0b6a2f4e-3c1d-4e5f-8a9b-7c6d5e4f3a2b", Type, Intensity);
    }

    TTempDataFolder DataFolder;
    TFakeHttpsServer Pavlok, OpenShock;
    TServiceEndpoints Endpoints;
    TX11TestClient Client;
};

TEST_F(RulesWatchingTest, EachRuleReachesItsOwnShockersAndOneOutsideItsScheduleNone) {
    DataFolder.WriteDataFile("settings.dat", "[General]\r\nShowWelcomeMessage=0\r\n"
                                             "[Rule1]\r\nName=Later\r\nTitleSearchText=" +
                                                 LaterText +
                                                 "\r\nStimulusType=1\r\nIntensity=90\r\nShockerIds=a,b\r\n"
                                                 "Schedule=" +
                                                 Tomorrow() +
                                                 " 10:00-11:00\r\n"
                                                 "[Rule2]\r\nName=Video\r\nTitleSearchText=" +
                                                 VideoText +
                                                 "\r\nStimulusType=0\r\nIntensity=30\r\nShockerIds=b\r\n"
                                                 "[Rule3]\r\nName=Both\r\nTitleSearchText=" +
                                                 BothText +
                                                 "\r\nStimulusType=2\r\nIntensity=20\r\nShockerIds=a,b\r\n");
    TNudgekitWindow Window(Endpoints);
    Find<QLineEdit>(&Window, "TitleSearchTextEdit")->setText(QString::fromStdString(MainText));
    TMessageBoxScript Boxes;
    QTest::mouseClick(Find<QPushButton>(&Window, "WatchButton"), Qt::LeftButton);
    for (const auto& Box : Boxes.Shown)
        ADD_FAILURE() << Box.Text.toStdString();
    ASSERT_EQ(Find<QPushButton>(&Window, "WatchButton")->text(), "Stop watching");
    EXPECT_THAT(Find<QLabel>(&Window, "RulesStatusLabel")->text().toStdString(),
                testing::StartsWith("Watching: Main window, Video, Both. \"Later\" starts "));

    const xcb_window_t Browser = Client.CreateTopLevel("neutral");
    ASSERT_TRUE(Client.WaitUntilTopLevel(Browser));
    // The rule outside its schedule sees its text first: once the main window's rule has answered the
    // change after it, that one was handled too.
    Client.SetTitle(Browser, LaterText);
    ASSERT_TRUE(ShowUntil(Browser, MainText + " " + LaterText, Window, 1));
    ASSERT_TRUE(ShowUntil(Browser, VideoText, Window, 2));
    ASSERT_TRUE(ShowUntil(Browser, BothText, Window, 4));
    ASSERT_TRUE(Pavlok.WaitForRequests(2, 10s));
    ASSERT_TRUE(OpenShock.WaitForRequests(2, 10s));
    QTest::qWait(300);

    EXPECT_THAT(LogMessages(Window),
                testing::ElementsAre("Triggered Vibrate at intensity 70", "Triggered Vibrate at intensity 30",
                                     testing::_, testing::_));
    EXPECT_THAT(LogMessages(Window), testing::Contains("Arm: Triggered Beep at intensity 20"));
    EXPECT_THAT(LogMessages(Window), testing::Contains("Neck: Triggered Beep at intensity 20"));
    ASSERT_EQ(Pavlok.Requests().size(), 2u);
    EXPECT_THAT(Pavlok.Requests()[0],
                testing::ContainsRegex(R"("stimulusType" *: *"vibe", *"stimulusValue" *: *70 )"));
    EXPECT_THAT(Pavlok.Requests()[1],
                testing::ContainsRegex(R"("stimulusType" *: *"beep", *"stimulusValue" *: *20 )"));
    EXPECT_THAT(OpenShock.Requests(),
                testing::ElementsAre(OpenShockRequestFor("Vibrate", 30), OpenShockRequestFor("Sound", 20)));
}

TEST_F(RulesWatchingTest, ABlankMainTextWatchesWithTheStoredRulesAloneWhileOneIsOn) {
    const std::string Rules = "[General]\r\nShowWelcomeMessage=0\r\n"
                              "[Rule1]\r\nName=Video\r\nTitleSearchText=" +
                              VideoText + "\r\nStimulusType=0\r\nIntensity=30\r\nShockerIds=b\r\n";
    // With no stored rule on, the blank text is the mistake it always was.
    DataFolder.WriteDataFile("settings.dat", Rules + "Enabled=0\r\n");
    {
        TNudgekitWindow Window(Endpoints);
        Find<QLineEdit>(&Window, "TitleSearchTextEdit")->clear();
        TMessageBoxScript Boxes;
        QTest::mouseClick(Find<QPushButton>(&Window, "WatchButton"), Qt::LeftButton);
        ASSERT_EQ(Boxes.Shown.size(), 1u);
        EXPECT_EQ(Boxes.Shown[0].Text, "No text to find entered. Enter the text to find in window titles.");
    }

    DataFolder.WriteDataFile("settings.dat", Rules);
    TNudgekitWindow Window(Endpoints);
    Find<QLineEdit>(&Window, "TitleSearchTextEdit")->clear();
    TMessageBoxScript Boxes;
    QTest::mouseClick(Find<QPushButton>(&Window, "WatchButton"), Qt::LeftButton);
    for (const auto& Box : Boxes.Shown)
        ADD_FAILURE() << Box.Text.toStdString();
    ASSERT_EQ(Find<QPushButton>(&Window, "WatchButton")->text(), "Stop watching");

    const xcb_window_t Browser = Client.CreateTopLevel("neutral");
    ASSERT_TRUE(Client.WaitUntilTopLevel(Browser));
    ASSERT_TRUE(ShowUntil(Browser, VideoText, Window, 1));
    ASSERT_TRUE(OpenShock.WaitForRequests(1, 10s));
    EXPECT_THAT(OpenShock.Requests(), testing::ElementsAre(OpenShockRequestFor("Vibrate", 30)));
    EXPECT_TRUE(Pavlok.Requests().empty());
}

TEST_F(RulesWatchingTest, AFileWithoutRulesKeepsItsBytesThroughWatchingAndTheRulesDialog) {
    DataFolder.WriteDataFile("settings.dat", "[General]\r\nShowWelcomeMessage=0\r\n");
    TNudgekitWindow Window(Endpoints);
    Find<QLineEdit>(&Window, "TitleSearchTextEdit")->setText(QString::fromStdString(MainText));
    QTest::mouseClick(Find<QPushButton>(&Window, "WatchButton"), Qt::LeftButton);
    ASSERT_EQ(Find<QPushButton>(&Window, "WatchButton")->text(), "Stop watching");
    EXPECT_EQ(Window.findChild<QLabel*>("RulesStatusLabel"), nullptr);
    QTest::mouseClick(Find<QPushButton>(&Window, "WatchButton"), Qt::LeftButton);
    // What the window itself keeps of its choices, as it always did.
    const std::string Before = DataFolder.ReadDataFile("settings.dat");

    WhenModalShows([](QDialog& Rules) {
        EXPECT_EQ(Rules.windowTitle(), "Rules");
        QTest::mouseClick(Find<QPushButton>(&Rules, "OKButton"), Qt::LeftButton);
    });
    Find<QAction>(&Window, "RulesMenuItem")->trigger();
    EXPECT_EQ(DataFolder.ReadDataFile("settings.dat"), Before);
}

TEST_F(RulesWatchingTest, TheRulesDialogNamesValuesThatCannotBeUsedAndOKWritesOnlyWhatChanged) {
    // Written by hand, with comments, a key of another program and values that cannot be used.
    const std::string Evening =
        "[Rule1]\r\n; mine\r\nName=Evening\r\nTitleSearchText=Video\r\nIntensity=15%\r\n"
        "ShockerIds=a\r\nColour=red\r\n";
    const std::string Lunch =
        "[Rule2]\r\nName=Lunch\r\nTitleSearchText=Menu\r\nShockerIds=b\r\nEnabled=no\r\n";
    DataFolder.WriteDataFile("settings.dat",
                             "[General]\r\nShowWelcomeMessage=0\r\n\r\n" + Evening + "\r\n" + Lunch);
    TNudgekitWindow Window(Endpoints);
    QString Shown;
    WhenModalShows([&Shown](QDialog& Rules) {
        Shown = Find<QLabel>(&Rules, "SettingsProblemLabel")->text();
        QTest::mouseClick(Find<QPushButton>(&Rules, "OKButton"), Qt::LeftButton);
    });
    Find<QAction>(&Window, "RulesMenuItem")->trigger();
    EXPECT_THAT(
        Shown.toStdString(),
        testing::HasSubstr("The rule \"Evening\": \"Intensity=15%\" in [Rule1] is not a whole number from 1 "
                           "to 100. The rule \"Lunch\": \"Enabled=no\" in [Rule2] is not 0 or 1."));
    EXPECT_THAT(DataFolder.ReadDataFile("settings.dat"), testing::HasSubstr(Evening + "\r\n" + Lunch));

    // Switching the second rule off writes that switch alone.
    WhenModalShows([](QDialog& Rules) {
        Find<QListWidget>(&Rules, "RuleListBox")->item(2)->setCheckState(Qt::Unchecked);
        QTest::mouseClick(Find<QPushButton>(&Rules, "OKButton"), Qt::LeftButton);
    });
    Find<QAction>(&Window, "RulesMenuItem")->trigger();
    EXPECT_THAT(DataFolder.ReadDataFile("settings.dat"),
                testing::HasSubstr(Evening +
                                   "\r\n[Rule2]\r\nName=Lunch\r\nTitleSearchText=Menu\r\nShockerIds=b\r\n"
                                   "Enabled=0\r\n"));
}

} // namespace
