// The main window as the user left it: the four choices kept in settings.dat, and watching from the start
// where it cannot begin. Watching that does begin at the start is in the watching tests, on a real display.
#include "app/NudgekitWindow.h"
#include "gui/MainForm.h"
#include "gui/MessageBoxes.h"
#include "settings/MainWindowChoices.h"
#include "settings/Settings.h"
#include "support/TempDataFolder.h"
#include "support/qt/DialogTestHelpers.h"
#include "support/qt/LogMessages.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <gmock/gmock.h>

#include <memory>
#include <string>

namespace {

const std::string Welcomed = "[General]\r\nShowWelcomeMessage=0\r\n";

std::string PavlokShockers(std::initializer_list<const char*> Ids) {
    std::string File;
    for (const char* Id : Ids)
        File += (File.empty() ? "" : "\r\n") + std::string("[") + Id + "]\r\nType=Pavlok\r\nName=Shocker " +
                Id + "\r\nApiToken=t\r\n";
    return File;
}

struct TShownChoices {
    QString Shocker;
    int StimulusType;
    int Intensity;
    QString Text;
    bool operator==(const TShownChoices&) const = default;
    friend std::ostream& operator<<(std::ostream& Out, const TShownChoices& C) {
        return Out << C.Shocker.toStdString() << ", " << C.StimulusType << ", " << C.Intensity << ", \""
                   << C.Text.toStdString() << "\"";
    }
};

TShownChoices ShownChoices(const TMainForm& Window) {
    return {Find<QComboBox>(&Window, "ShockerComboBox")->currentText(),
            Find<QComboBox>(&Window, "StimulusTypeComboBox")->currentIndex(),
            Find<QSpinBox>(&Window, "IntensitySpinEdit")->value(),
            Find<QLineEdit>(&Window, "TitleSearchTextEdit")->text()};
}

TEST(MainWindowChoices, EachValueReadsOnItsOwnAndFallsBackToItsDefault) {
    struct TCase {
        const char* Section;
        TMainWindowChoices Expected;
    };
    const TMainWindowChoices Defaults;
    const TCase Cases[] = {
        {"", Defaults},
        {"[MainWindow]\r\nShockerId={x}\r\nStimulusType=2\r\nIntensity=1\r\nTitleSearchText=Not now\r\n",
         {"{x}", stBeep, 1, "Not now"}},
        {"[MainWindow]\r\nStimulusType=3\r\nIntensity=101\r\n", Defaults},
        {"[MainWindow]\r\nStimulusType=-1\r\nIntensity=0\r\n", Defaults},
        {"[MainWindow]\r\nStimulusType=zap\r\nIntensity=50%\r\n", Defaults},
        {"[mainwindow]\r\nintensity= 100 \r\nstimulustype=1\r\n", {"", stZap, 100, Defaults.TitleSearchText}},
        // An emptied text stays empty: the user cleared it.
        {"[MainWindow]\r\nTitleSearchText=\r\n", {"", stVibrate, 70, ""}},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Section);
        TTempDataFolder Data;
        Data.WriteDataFile("settings.dat", Welcomed + Case.Section);
        const TMainWindowChoices Read = TMainWindowChoices::ReadFrom(TSettings());
        EXPECT_EQ(Read.ShockerId, Case.Expected.ShockerId);
        EXPECT_EQ(Read.StimulusType, Case.Expected.StimulusType);
        EXPECT_EQ(Read.Intensity, Case.Expected.Intensity);
        EXPECT_EQ(Read.TitleSearchText, Case.Expected.TitleSearchText);
    }
}

class StartUpTest : public testing::Test {
protected:
    void SetUp() override { Data.WriteDataFile("settings.dat", Welcomed); }
    TTempDataFolder Data;
};

TEST_F(StartUpTest, TheChoicesSurviveARestartAndAGoneShockerOrAWrongValueFallsBack) {
    Data.WriteDataFile("shockers.dat", PavlokShockers({"a", "b"}));
    {
        TNudgekitWindow Window;
        EXPECT_EQ(ShownChoices(Window), (TShownChoices{"Shocker a", 0, 70, "Blocked by Cold Turkey"}));
        Find<QComboBox>(&Window, "ShockerComboBox")->setCurrentIndex(1);
        Find<QComboBox>(&Window, "StimulusTypeComboBox")->setCurrentIndex(2);
        Find<QSpinBox>(&Window, "IntensitySpinEdit")->setValue(42);
        Find<QLineEdit>(&Window, "TitleSearchTextEdit")->setText("Page blocked; = back later");
    }
    {
        TNudgekitWindow Window;
        EXPECT_EQ(ShownChoices(Window), (TShownChoices{"Shocker b", 2, 42, "Page blocked; = back later"}));
    }
    EXPECT_THAT(Data.ReadDataFile("settings.dat"), testing::StartsWith(Welcomed));

    Data.WriteDataFile("shockers.dat", PavlokShockers({"a", "c"}));
    std::string Settings = Data.ReadDataFile("settings.dat");
    Settings.replace(Settings.find("Intensity=42"), 12, "Intensity=250");
    Data.WriteDataFile("settings.dat", Settings);
    TNudgekitWindow Window;
    EXPECT_EQ(ShownChoices(Window), (TShownChoices{"Shocker a", 2, 70, "Page blocked; = back later"}));
}

TEST_F(StartUpTest, OnlyWhatTheUserChangedIsWrittenAndATestStimulusWritesItAtOnce) {
    Data.WriteDataFile("shockers.dat", PavlokShockers({"a"}));
    { TNudgekitWindow Window; }
    EXPECT_EQ(Data.ReadDataFile("settings.dat"), Welcomed);

    Data.WriteDataFile("shockers.dat", "");
    TNudgekitWindow Window;
    Find<QSpinBox>(&Window, "IntensitySpinEdit")->setValue(9);
    // Without a shocker nothing is sent; the choices are kept all the same.
    QTest::mouseClick(Find<QPushButton>(&Window, "SendButton"), Qt::LeftButton);
    EXPECT_EQ(Data.ReadDataFile("settings.dat"),
              Welcomed + "\r\n[MainWindow]\r\nShockerId=\r\nStimulusType=0\r\nIntensity=9\r\n"
                         "TitleSearchText=Blocked by Cold Turkey\r\n");
}

TEST_F(StartUpTest, WatchingFromTheStartThatCannotBeginSaysWhyInOneLineAndShowsTheWindow) {
    struct TCase {
        const char* Shockers;
        const char* Text;
        const char* Message;
    };
    const TCase Cases[] = {
        {"", "Blocked", "Watching did not start. No shocker selected. Add one with \"Configure shockers\"."},
        {"[a]\r\nType=Pavlok\r\nName=A\r\nApiToken=t\r\n", "",
         "Watching did not start. No text to find entered. Enter the text to find in window titles."},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Message);
        Data.WriteDataFile("shockers.dat", Case.Shockers);
        Data.WriteDataFile("settings.dat", Welcomed +
                                               "\r\n[StartUp]\r\nStartWatching=1\r\n\r\n[MainWindow]\r\n" +
                                               "TitleSearchText=" + Case.Text + "\r\n");
        TNudgekitWindow Window;
        Window.ShowAtStart(true);
        EXPECT_THAT(LogMessages(Window), testing::ElementsAre(Case.Message));
        EXPECT_EQ(Find<QPushButton>(&Window, "WatchButton")->text(), "Start watching");
        EXPECT_TRUE(Find<QLineEdit>(&Window, "TitleSearchTextEdit")->isEnabled());
        // Not watching, it has no business in the notification area: --minimized gives a minimized window.
        EXPECT_TRUE(Window.isVisible());
        EXPECT_TRUE(Window.isMinimized());
    }
}

// Limits that cannot be used are never taken as off: beside the log line, the error box says so, since the
// window may be on its way to the notification area.
TEST_F(StartUpTest, WatchingFromTheStartWithLimitsThatCannotBeUsedAlsoShowsTheErrorBox) {
    Data.WriteDataFile("shockers.dat", "[a]\r\nType=Pavlok\r\nName=A\r\nApiToken=t\r\n");
    Data.WriteDataFile("settings.dat", Welcomed + "\r\n[StartUp]\r\nStartWatching=1\r\n\r\n[GuardRails]\r\n"
                                                  "Ceiling=0\r\n");
    TMessageBoxScript Boxes;
    TNudgekitWindow Window;
    Window.ShowAtStart(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Boxes.Shown.empty(); }, 5000));
    const std::string Message =
        "The limits on stimuli in \"" + Data.DataFile("settings.dat").string() +
        "\" cannot be used: \"Ceiling=0\" in [GuardRails] is not a whole number from 1 to "
        "100. Correct it in the Options dialog or in the file, or remove the file to "
        "start without limits.";
    EXPECT_EQ(Boxes.Shown.front().Text.toStdString(), Message);
    EXPECT_THAT(LogMessages(Window), testing::ElementsAre("Watching did not start. " + Message));
    EXPECT_EQ(Find<QPushButton>(&Window, "WatchButton")->text(), "Start watching");
}

TEST_F(StartUpTest, WithoutTheOptionTheWindowStartsIdleAsBefore) {
    Data.WriteDataFile("shockers.dat", PavlokShockers({"a"}));
    Data.WriteDataFile("settings.dat", Welcomed + "\r\n[StartUp]\r\nStartWatching=0\r\n");
    TNudgekitWindow Window;
    Window.ShowAtStart(false);
    EXPECT_TRUE(LogMessages(Window).empty());
    EXPECT_EQ(Find<QPushButton>(&Window, "WatchButton")->text(), "Start watching");
    EXPECT_TRUE(Window.isVisible());
    EXPECT_FALSE(Window.isMinimized());
}

} // namespace
