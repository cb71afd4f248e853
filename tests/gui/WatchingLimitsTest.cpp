// The limits as the real window meets them on a real X display: limits that cannot be read keep watching
// from starting (never taken as off) while test stimuli still go out, and a shocker's own maximum holds
// every stimulus sent to it, as the fake Pavlok server and PiShock broker receive them.
#include "WatchingWindow.h"
#include "app/NudgekitWindow.h"
#include "gui/MainForm.h"
#include "gui/MessageBoxes.h"
#include "platform/WholeFile.h"
#include "support/FakeHttpsServer.h"
#include "support/FakePiShockBroker.h"
#include "support/TempDataFolder.h"
#include "support/qt/DialogTestHelpers.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <gmock/gmock.h>

#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

using namespace std::chrono_literals;

namespace {

namespace fs = std::filesystem;

// Other tests may change window titles on the same display at the same time: the text is this process's.
const std::string Text = "Nudgekit limits test " + std::to_string(getpid());
const std::string Welcomed = "[General]\r\nShowWelcomeMessage=0\r\n";
const std::string PavlokShocker = "[p]\r\nType=Pavlok\r\nName=Arm\r\nApiToken=secret\r\n";
const std::string PiShockShocker = "[s]\r\nType=PiShock\r\nName=Neck\r\nUsername=ann\r\nApiKey=key\r\nUserId="
                                   "1\r\nClientId=2\r\nShockerId=3\r\n";

class WatchingLimitsTest : public testing::Test {
protected:
    void SetUp() override {
        if (!Client.Connected())
            GTEST_SKIP() << "No X display to test with.";
        Endpoints.Pavlok = Pavlok.Endpoint();
        Endpoints.PiShock = Broker.Endpoint();
    }

    void Click(TMainForm& Window, const char* Button) {
        QTest::mouseClick(Find<QPushButton>(&Window, Button), Qt::LeftButton);
    }

    std::string WatchButtonText(const TMainForm& Window) {
        return Find<QPushButton>(&Window, "WatchButton")->text().toStdString();
    }

    std::string DeviceState(const TMainForm& Window) {
        return Find<QLabel>(&Window, "DeviceStateLabel")->text().toStdString();
    }

    // Every message the broker received apart from the keep-alive PINGs.
    std::vector<std::string> Publishes() const {
        std::vector<std::string> Texts;
        for (const TBrokerMessage& Message : Broker.Messages())
            if (!IsPing(Message.Text))
                Texts.push_back(Message.Text);
        return Texts;
    }

    TTempDataFolder Data;
    TFakeHttpsServer Pavlok;
    TFakePiShockBroker Broker;
    TServiceEndpoints Endpoints;
    TX11TestClient Client;
};

// Each way the limits can be unusable; the message names the file, and for a value its key and range.
TEST_F(WatchingLimitsTest, LimitsThatCannotBeReadRefuseWatchingUntilMendedWhileSendStillSends) {
    const std::string File = Data.DataFile("settings.dat").string();
    const auto BadValue = [&](const std::string& Line, const std::string& Range) {
        return "The limits on stimuli in \"" + File + "\" cannot be used: \"" + Line +
               "\" in [GuardRails] is not " + Range +
               ". Correct it in the Options dialog or in the file, or remove the file to start without "
               "limits.";
    };
    const std::string Unreadable = " The limits on stimuli in it cannot be read. Correct the file, or remove "
                                   "it to start without limits.";
    struct TCase {
        const char* Name;
        std::string Settings;
        // Made unreadable by its size rather than its bytes.
        bool TooLarge;
        // The whole message, or for a file that cannot be read, what follows the reader's own reason.
        std::string Message;
        // For a value, the field the user corrects it in, and to what.
        const char* Field = nullptr;
        int Corrected = 0;
    };
    const TCase Cases[] = {
        {"a byte that is not UTF-8", Welcomed + "[GuardRails]\r\nCeiling=30\r\nNote=\xC0\xFF\r\n", false,
         Unreadable},
        {"over 4 MiB", Welcomed + "[GuardRails]\r\nCeiling=30\r\n", true, Unreadable},
        {"a ceiling of 0", Welcomed + "[GuardRails]\r\nCeiling=0\r\n", false,
         BadValue("Ceiling=0", "a whole number from 1 to 100"), "CeilingSpinEdit", 50},
        {"a ceiling with a percent sign", Welcomed + "[GuardRails]\r\nCeiling=30%\r\n", false,
         BadValue("Ceiling=30%", "a whole number from 1 to 100"), "CeilingSpinEdit", 30},
        {"a cooldown out of range", Welcomed + "[GuardRails]\r\nCooldown=999999\r\n", false,
         BadValue("Cooldown=999999", "a whole number from 0 to 604800"), "CooldownSpinEdit", 60},
        {"a word", Welcomed + "[GuardRails]\r\nDailyCap=some\r\nRamp=1\r\n", false,
         BadValue("DailyCap=some", "a whole number from 0 to 1000000"), "DailyCapSpinEdit", 5},
    };
    std::size_t Sent = 0;
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        Data.WriteDataFile("shockers.dat", PavlokShocker);
        Data.WriteDataFile("settings.dat", Case.Settings);
        if (Case.TooLarge)
            fs::resize_file(Data.DataFile("settings.dat"), MaxWholeFileBytes + 1);
        const bool FileUnreadable = Case.Message == Unreadable;

        TMessageBoxScript Boxes;
        TNudgekitWindow Window(Endpoints);
        // The file's own box at the start is another matter.
        QCoreApplication::processEvents();
        Boxes.Shown.clear();
        Find<QLineEdit>(&Window, "TitleSearchTextEdit")->setText(QString::fromStdString(Text));

        Click(Window, "WatchButton");
        ASSERT_EQ(Boxes.Shown.size(), 1u);
        const std::string Shown = Boxes.Shown[0].Text.toStdString();
        EXPECT_EQ(Boxes.Shown[0].Kind, mbError);
        if (FileUnreadable) {
            EXPECT_THAT(Shown, testing::StartsWith("Unable to open file \"" + File + "\": "));
            EXPECT_THAT(Shown, testing::EndsWith(Case.Message));
        } else {
            EXPECT_EQ(Shown, Case.Message);
        }
        EXPECT_EQ(LogMessages(Window).back(), "Watching did not start. " + Shown);
        EXPECT_EQ(WatchButtonText(Window), "Start watching");
        EXPECT_EQ(DeviceState(Window), "Not watching");
        EXPECT_TRUE(Find<QPushButton>(&Window, "SendButton")->isEnabled());

        // A test stimulus is the user's own, at the chosen intensity: no limit touches it.
        Click(Window, "SendButton");
        ASSERT_TRUE(Pavlok.WaitForRequests(++Sent, 10s));
        EXPECT_THAT(Pavlok.Requests().back(),
                    testing::ContainsRegex(R"("stimulusType" *: *"vibe", *"stimulusValue" *: *70 )"));
        EXPECT_TRUE(QTest::qWaitFor([&] { return Triggers(Window) == 1; }, 5000));
        EXPECT_EQ(LogMessages(Window).back(), "Triggered Vibrate at intensity 70");

        // The way on that the message names.
        Boxes.Shown.clear();
        if (FileUnreadable) {
            fs::remove(Data.DataFile("settings.dat"));
        } else {
            // The dialog names the value; OK writes it only once the user changed it.
            WhenModalShows([&](QDialog& Dialog) {
                EXPECT_TRUE(Find<QLabel>(&Dialog, "SettingsProblemLabel")->isVisibleTo(&Dialog));
                Find<QSpinBox>(&Dialog, Case.Field)->setValue(Case.Corrected);
                Find<QPushButton>(&Dialog, "OKButton")->click();
            });
            Find<QAction>(&Window, "OptionsMenuItem")->trigger();
            const std::string Line = Case.Message.substr(
                Case.Message.find(": \"") + 3, Case.Message.find("\" in [") - Case.Message.find(": \"") - 3);
            EXPECT_THAT(Data.ReadDataFile("settings.dat"), testing::Not(testing::HasSubstr(Line + "\r\n")));
        }
        Click(Window, "WatchButton");
        for (const TShownMessageBox& Box : Boxes.Shown)
            ADD_FAILURE() << "a box showed: " << Box.Text.toStdString();
        EXPECT_EQ(WatchButtonText(Window), "Stop watching");
        EXPECT_EQ(DeviceState(Window), "No stimulus sent yet");
        Click(Window, "WatchButton");
        EXPECT_EQ(WatchButtonText(Window), "Start watching");
    }
}

// A shocker's maximum of 40 under a chosen 70: a test stimulus, a match and a match the ramp raises (to 90)
// all go out at 40, each saying why.
TEST_F(WatchingLimitsTest, AShockersMaximumHoldsTestStimuliMatchesAndRampedMatches) {
    struct TCase {
        const char* Name;
        std::string Shocker;
        // The intensities of the stimuli its service received, oldest first.
        std::function<std::vector<std::string>()> Received;
        // How the service names a zap at 40.
        std::string ZapAt40;
    };
    const TCase Cases[] = {
        {"Pavlok", PavlokShocker, [&] { return Pavlok.Requests(); },
         R"("stimulusType" *: *"zap", *"stimulusValue" *: *40 )"},
        {"PiShock", PiShockShocker, [&] { return Publishes(); },
         R"("Body" : \{ "id" : 3, "m" : "s", "i" : 40, )"},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        Data.WriteDataFile("shockers.dat", Case.Shocker + "MaxIntensity=40\r\n");
        Data.WriteDataFile("settings.dat", Welcomed + "[GuardRails]\r\nRamp=1\r\nRampMinutes=10\r\n"
                                                      "RampStep=20\r\nRampCeiling=100\r\n");
        TNudgekitWindow Window(Endpoints);
        Find<QComboBox>(&Window, "StimulusTypeComboBox")->setCurrentIndex(1);
        Find<QSpinBox>(&Window, "IntensitySpinEdit")->setValue(70);
        Find<QLineEdit>(&Window, "TitleSearchTextEdit")->setText(QString::fromStdString(Text));

        Click(Window, "SendButton");
        ASSERT_TRUE(QTest::qWaitFor([&] { return Case.Received().size() == 1; }, 15000));

        Click(Window, "WatchButton");
        ASSERT_EQ(WatchButtonText(Window), "Stop watching");
        const xcb_window_t Browser = Client.CreateTopLevel("neutral");
        ASSERT_TRUE(Client.WaitUntilTopLevel(Browser));
        ASSERT_TRUE(ShowTextUntilTriggered(Client, Browser, Window, Text, 2));
        ASSERT_TRUE(ShowTextUntilTriggered(Client, Browser, Window, Text, 3));
        ASSERT_TRUE(QTest::qWaitFor([&] { return Case.Received().size() == 3; }, 15000));
        QTest::qWait(300);

        EXPECT_THAT(Case.Received(), testing::ElementsAre(testing::ContainsRegex(Case.ZapAt40),
                                                          testing::ContainsRegex(Case.ZapAt40),
                                                          testing::ContainsRegex(Case.ZapAt40)));
        EXPECT_THAT(
            LogMessages(Window),
            testing::ElementsAre(
                "Triggered Zap at intensity 40 (chosen 70, held to this shocker's maximum of 40)",
                "Triggered Zap at intensity 40 (chosen 70, held to this shocker's maximum of 40)",
                "Triggered Zap at intensity 40 (ramped up from 70, held to this shocker's maximum of 40)"));
        Client.Destroy(Browser);
        Click(Window, "WatchButton");
    }
}

} // namespace
