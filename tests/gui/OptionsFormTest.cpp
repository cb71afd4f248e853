// The "Options" dialog as the main window's menu opens it: what it shows comes from settings.dat, and
// what it keeps goes back there, beside everything else the file holds.
#include "gui/OptionsForm.h"
#include "app/NudgekitWindow.h"
#include "gui/MainForm.h"
#include "gui/MessageBoxes.h"
#include "settings/Settings.h"
#include "support/ErrorOf.h"
#include "support/TempDataFolder.h"
#include "support/qt/DialogTestHelpers.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

#include <gtest/gtest.h>

namespace {

const char* const SpinEdits[] = {"CooldownSpinEdit",    "HourlyCapSpinEdit", "DailyCapSpinEdit",
                                 "RampMinutesSpinEdit", "RampStepSpinEdit",  "RampCeilingSpinEdit",
                                 "CeilingSpinEdit"};

// The dialog's values, in the order of SpinEdits, then the ramp's check box (1 or 0).
std::vector<int> ValuesOf(QDialog& Dialog) {
    std::vector<int> Values;
    for (const char* Name : SpinEdits)
        Values.push_back(Find<QSpinBox>(&Dialog, Name)->value());
    Values.push_back(Find<QCheckBox>(&Dialog, "RampCheckBox")->isChecked());
    return Values;
}

// Opens the dialog from the window's menu, and runs Action on it while it shows.
void OpenOptions(std::function<void(QDialog&)> Action) {
    TNudgekitWindow Window;
    WhenModalShows(std::move(Action));
    Find<QAction>(&Window, "OptionsMenuItem")->trigger();
}

TEST(OptionsForm, SavesAndShowsItsValuesAgainLeavingTheRestOfTheFileAlone) {
    TTempDataFolder Data;
    const std::string Before = "; by hand\r\n[General]\r\nShowWelcomeMessage=0\r\nOther=x\r\n\r\n"
                               "[GuardRails]\r\nCooldown=5\r\nColour=red\r\n\r\n[Window]\r\nLeft=10\r\n";
    Data.WriteDataFile("settings.dat", Before);

    // What the file says, with the ramp's values kept in range while it is off.
    OpenOptions([](QDialog& Dialog) {
        EXPECT_EQ(ValuesOf(Dialog), (std::vector<int>{5, 0, 0, 1, 1, 100, 100, 0}));
        EXPECT_FALSE(Find<QSpinBox>(&Dialog, "RampStepSpinEdit")->isEnabled());
        Find<QSpinBox>(&Dialog, "CooldownSpinEdit")->setValue(30);
        Find<QSpinBox>(&Dialog, "DailyCapSpinEdit")->setValue(12);
        Find<QSpinBox>(&Dialog, "CeilingSpinEdit")->setValue(80);
        Find<QCheckBox>(&Dialog, "RampCheckBox")->click();
        EXPECT_TRUE(Find<QSpinBox>(&Dialog, "RampStepSpinEdit")->isEnabled());
        Find<QSpinBox>(&Dialog, "RampMinutesSpinEdit")->setValue(5);
        Find<QSpinBox>(&Dialog, "RampStepSpinEdit")->setValue(10);
        Find<QSpinBox>(&Dialog, "RampCeilingSpinEdit")->setValue(90);
        // The start-up group keeps its value beside the limits.
        Find<QCheckBox>(&Dialog, "StartWatchingCheckBox")->click();
        Find<QPushButton>(&Dialog, "OKButton")->click();
    });
    const std::string Saved = "; by hand\r\n[General]\r\nShowWelcomeMessage=0\r\nOther=x\r\n\r\n"
                              "[GuardRails]\r\nCooldown=30\r\nColour=red\r\nDailyCap=12\r\n"
                              "RampMinutes=5\r\nRampStep=10\r\nRampCeiling=90\r\nCeiling=80\r\nRamp=1\r\n\r\n"
                              "[Window]\r\nLeft=10\r\n\r\n[StartUp]\r\nStartWatching=1\r\n";
    EXPECT_EQ(Data.ReadDataFile("settings.dat"), Saved);

    // A new window reads them again; Cancel keeps nothing of what was changed.
    OpenOptions([](QDialog& Dialog) {
        EXPECT_EQ(ValuesOf(Dialog), (std::vector<int>{30, 0, 12, 5, 10, 90, 80, 1}));
        EXPECT_TRUE(Find<QCheckBox>(&Dialog, "StartWatchingCheckBox")->isChecked());
        Find<QSpinBox>(&Dialog, "CooldownSpinEdit")->setValue(1);
        Find<QPushButton>(&Dialog, "CancelButton")->click();
    });
    EXPECT_EQ(Data.ReadDataFile("settings.dat"), Saved);
}

TEST(OptionsForm, OkWithoutAChangeLeavesTheFileAsItIsAndSaysWhatCannotBeUsed) {
    // Line ends and key order the program would not write itself, so any rewrite shows.
    const std::string Mended =
        "[General]\nShowWelcomeMessage=0\n[GuardRails]\nCeiling=40\nHourlyCap=3\nCooldown=600\n";
    struct TCase {
        const char* Name;
        bool UnreadableAtStart; // the window started while the file could not be read, then it was mended
        std::string File;
        std::vector<int> Shown; // as ValuesOf gives them
        std::string Problem;    // what the label says beside its opening sentence, empty when hidden
    };
    const TCase Cases[] = {
        {"Mended", true, Mended, {600, 3, 0, 1, 1, 100, 40, 0}, ""},
        {"UnusableLimit",
         false,
         "[General]\nShowWelcomeMessage=0\n[GuardRails]\nCeiling=40\nHourlyCap=lots\nCooldown=600\n",
         {600, 0, 0, 1, 1, 100, 40, 0},
         "\"HourlyCap=lots\" in [GuardRails] is not a whole number from 0 to 1000000."},
        {"UnusableWarning",
         false,
         Mended + "[WarnFirst]\nEnabled=1\nStimulus=1\n",
         {600, 3, 0, 1, 1, 100, 40, 0},
         "\"Stimulus=1\" in [WarnFirst] is not 0 (Vibrate) or 2 (Beep)."},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TTempDataFolder Data;
        TMessageBoxScript Boxes;
        Data.WriteDataFile("settings.dat",
                           Case.UnreadableAtStart ? "[GuardRails]\r\nCeiling=\xC0\xFF\r\n" : Case.File);
        TNudgekitWindow Window;
        Data.WriteDataFile("settings.dat", Case.File);
        WhenModalShows([&](QDialog& Dialog) {
            EXPECT_EQ(ValuesOf(Dialog), Case.Shown);
            auto* Label = Find<QLabel>(&Dialog, "SettingsProblemLabel");
            EXPECT_EQ(Label->isVisibleTo(&Dialog), !Case.Problem.empty());
            if (!Case.Problem.empty()) {
                EXPECT_TRUE(Label->text().endsWith(QString::fromStdString(" " + Case.Problem)))
                    << Label->text().toStdString();
            }
            Find<QPushButton>(&Dialog, "OKButton")->click();
        });
        Find<QAction>(&Window, "OptionsMenuItem")->trigger();
        EXPECT_EQ(Data.ReadDataFile("settings.dat"), Case.File);
    }
}

TEST(OptionsForm, WritesOnlyTheLimitTheUserChanged) {
    // A value that cannot be used stays as the file has it: it keeps stopping watching until it is corrected,
    // rather than turning into the default its field showed.
    TTempDataFolder Data;
    const std::string General = "[General]\r\nShowWelcomeMessage=0\r\n\r\n";
    Data.WriteDataFile("settings.dat", General + "[GuardRails]\r\nCeiling=big\r\nHourlyCap=3\r\n");
    OpenOptions([](QDialog& Dialog) {
        Find<QSpinBox>(&Dialog, "HourlyCapSpinEdit")->setValue(5);
        Find<QPushButton>(&Dialog, "OKButton")->click();
    });
    EXPECT_EQ(Data.ReadDataFile("settings.dat"), General + "[GuardRails]\r\nCeiling=big\r\nHourlyCap=5\r\n");
}

TEST(OptionsForm, EveryValueItTakesIsOneTheSettingsFileReadsBack) {
    // The limits fail closed: a value the dialog lets through but the file's reader refuses would stop
    // watching after OK.
    for (const bool Highest : {false, true}) {
        TTempDataFolder Data;
        TOptionsForm Form(TGuardRailOptions(), nullptr);
        Find<QCheckBox>(&Form, "RampCheckBox")->setChecked(true);
        for (const char* Name : SpinEdits) {
            auto* Edit = Find<QSpinBox>(&Form, Name);
            Edit->setValue(Highest ? Edit->maximum() : Edit->minimum());
        }
        const TGuardRailOptions Options = Form.GetOptions();
        {
            TSettings Settings;
            Settings.SetGuardRailOptions(Options);
            Settings.Save();
        }
        EXPECT_EQ(ErrorOf([&] { EXPECT_TRUE(TSettings().GuardRailOptions() == Options); }), "(no error)")
            << (Highest ? "highest" : "lowest") << " values";
    }
}

} // namespace
