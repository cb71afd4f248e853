#include "settings/Settings.h"
#include "support/ErrorOf.h"
#include "support/TempDataFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

TEST(Settings, ReadsTheWelcomeFlagByItsFirstCharacter) {
    struct TCase {
        std::optional<std::string> File; // none: no file at all
        bool ShowWelcomeMessage;
    };
    const TCase Cases[] = {
        {std::nullopt, true},
        {"[Other]\r\nShowWelcomeMessage=0\r\n", true}, // the key is looked for in "General" only
        {"[General]\r\n", true},
        {"[General]\r\nShowWelcomeMessage=\r\n", true},
        {"[General]\r\nShowWelcomeMessage=1\r\n", true},
        {"[General]\r\nShowWelcomeMessage=10\r\n", true},
        {"[General]\r\nShowWelcomeMessage=0\r\n", false},
        {"[General]\r\nShowWelcomeMessage=true\r\n", false},
        {"[General]\r\nShowWelcomeMessage=false\r\n", false},
        {"[general]\nshowwelcomemessage = 0\n", false},
    };
    for (const TCase& Case : Cases) {
        TTempDataFolder Data;
        if (Case.File)
            Data.WriteDataFile("settings.dat", *Case.File);
        EXPECT_EQ(TSettings().ShowWelcomeMessage(), Case.ShowWelcomeMessage) << Case.File.value_or("no file");
    }
}

TEST(Settings, ReadingAloneCreatesNothing) {
    TTempDataFolder Data;
    { TSettings Settings; }
    EXPECT_FALSE(std::filesystem::exists(Data.DataFolder()));

    Data.WriteDataFile("settings.dat", "[General]\nShowWelcomeMessage=0\n");
    { TSettings Settings; }
    EXPECT_EQ(Data.ReadDataFile("settings.dat"), "[General]\nShowWelcomeMessage=0\n");
}

TEST(Settings, SaveWritesTheWholeDocumentKeepingWhatItDoesNotKnow) {
    TTempDataFolder Data;
    Data.WriteDataFile("settings.dat", "; written by hand\r\n[Window]\r\nLeft=10\r\n\r\n"
                                       "[General]\r\n; once only\r\nShowWelcomeMessage=1\r\nOther=x\r\n");
    TSettings Settings;
    Settings.SetShowWelcomeMessage(false);
    EXPECT_FALSE(Settings.ShowWelcomeMessage());
    Settings.Save();
    EXPECT_EQ(Data.ReadDataFile("settings.dat"),
              "; written by hand\r\n[Window]\r\nLeft=10\r\n\r\n"
              "[General]\r\n; once only\r\nShowWelcomeMessage=0\r\nOther=x\r\n");
}

TEST(Settings, TheDestructorSavesWhatWasNotSaved) {
    TTempDataFolder Data;
    {
        TSettings Settings;
        Settings.SetShowWelcomeMessage(false);
        EXPECT_FALSE(std::filesystem::exists(Data.DataFolder())); // in memory until saved
    }
    EXPECT_EQ(Data.ReadDataFile("settings.dat"), "[General]\r\nShowWelcomeMessage=0\r\n");
}

TEST(Settings, ASaveThatFailsRaisesAndKeepsTheChangeForTheDestructor) {
    TTempDataFolder Data;
    // A file where the data folder should be: it cannot be created, whoever runs the test.
    std::filesystem::create_directories(Data.Root());
    std::ofstream(Data.DataFolder()).put('x');
    {
        TSettings Settings;
        Settings.SetShowWelcomeMessage(false);
        EXPECT_THROW(Settings.Save(), std::runtime_error);
        std::filesystem::remove(Data.DataFolder());
    }
    EXPECT_EQ(Data.ReadDataFile("settings.dat"), "[General]\r\nShowWelcomeMessage=0\r\n");

    std::filesystem::remove_all(Data.DataFolder());
    std::ofstream(Data.DataFolder()).put('x');
    {
        TSettings Settings;
        Settings.SetShowWelcomeMessage(false);
    } // a failing save at destruction must not take the program down
}

TEST(Settings, ReadingTheFileAgainTakesItsEditsAndKeepsTheChangesNotYetSaved) {
    TTempDataFolder Data;
    Data.WriteDataFile("settings.dat", "[General]\r\nShowWelcomeMessage=1\r\n");
    TSettings Settings;
    Settings.SetShowWelcomeMessage(false);
    EXPECT_TRUE(Settings.HasUnsavedChanges());
    // Edited by hand meanwhile, with a value the limits cannot use.
    Data.WriteDataFile("settings.dat",
                       "[General]\r\nShowWelcomeMessage=1\r\n[GuardRails]\r\nCeiling=lots\r\n");
    EXPECT_TRUE(Settings.ReadFileAgain());
    EXPECT_FALSE(Settings.ShowWelcomeMessage());
    EXPECT_EQ(
        Settings.OptionsProblems(),
        std::vector<std::string>{"\"Ceiling=lots\" in [GuardRails] is not a whole number from 1 to 100."});
    Settings.Save();
    EXPECT_FALSE(Settings.HasUnsavedChanges());
    EXPECT_EQ(Data.ReadDataFile("settings.dat"),
              "[General]\r\nShowWelcomeMessage=0\r\n\r\n[GuardRails]\r\nCeiling=lots\r\n");
    // A value written as the file has it is no change.
    Settings.SetShowWelcomeMessage(false);
    EXPECT_FALSE(Settings.HasUnsavedChanges());
}

TEST(Settings, AFileThatCannotBeReadIsNotSavedOverUntilItCanBe) {
    TTempDataFolder Data;
    const auto Path = Data.DataFile("settings.dat");
    std::filesystem::create_directories(Path / "in the way");
    {
        TSettings Settings;
        EXPECT_EQ(Settings.ReadError(), "Unable to open file \"" + Path.string() + "\": Is a directory");
        EXPECT_TRUE(Settings.ShowWelcomeMessage());
        Settings.SetShowWelcomeMessage(false);
        Settings.WriteString("MainWindow", "Intensity", "5");
        EXPECT_EQ(
            ErrorOf([&] { Settings.Save(); }),
            "Unable to open file \"" + Path.string() +
                "\": Is a directory. The settings were not saved, so that what the file holds is not lost.");
        EXPECT_TRUE(std::filesystem::is_directory(Path));

        // Readable again: what it holds now is kept, and the changes join it.
        std::filesystem::remove_all(Path);
        Data.WriteDataFile("settings.dat", "[Window]\r\nLeft=1\r\n");
        Settings.Save();
    }
    EXPECT_EQ(Data.ReadDataFile("settings.dat"),
              "[Window]\r\nLeft=1\r\n\r\n[General]\r\nShowWelcomeMessage=0\r\n\r\n"
              "[MainWindow]\r\nIntensity=5\r\n");
}

TEST(Settings, ReadsTheGuardRailsWithAMissingKeyOff) {
    struct TCase {
        const char* Section; // the lines of "[GuardRails]"
        TGuardRailOptions Options;
    };
    TGuardRailOptions All;
    All.CooldownSeconds = 30;
    All.HourlyCap = 4;
    All.DailyCap = 12;
    All.Ramp = true;
    All.RampMinutes = 5;
    All.RampStep = 10;
    All.RampCeiling = 90;
    All.Ceiling = 80;
    TGuardRailOptions CooldownOnly;
    CooldownOnly.CooldownSeconds = 16;
    TGuardRailOptions Bounds;
    Bounds.CooldownSeconds = 604800;
    Bounds.HourlyCap = 1000000;
    Bounds.RampCeiling = 1;
    Bounds.Ceiling = 1;
    const TCase Cases[] = {
        {"", {}},
        {"Cooldown=30\r\nHourlyCap=4\r\nDailyCap=12\r\nRamp=1\r\nRampMinutes=5\r\nRampStep=10\r\n"
         "RampCeiling=90\r\nCeiling=80\r\n",
         All},
        // Whole numbers as the rest of the program reads them: blanks before, hexadecimal.
        {"cooldown= $10\r\n", CooldownOnly},
        {"Cooldown=604800\r\nHourlyCap=1000000\r\nRampCeiling=1\r\nCeiling=1\r\nRampStep=0\r\nRamp=0\r\n",
         Bounds},
    };
    for (const TCase& Case : Cases) {
        TTempDataFolder Data;
        Data.WriteDataFile("settings.dat",
                           std::string("[General]\r\nColour=red\r\n\r\n[GuardRails]\r\n") + Case.Section);
        EXPECT_TRUE(TSettings().GuardRailOptions() == Case.Options) << Case.Section;
    }
    TTempDataFolder NoFile;
    EXPECT_TRUE(TSettings().GuardRailOptions() == TGuardRailOptions());
}

TEST(Settings, AGuardRailValueThatCannotBeUsedFailsTheReadingNamingTheFileAndTheKey) {
    struct TCase {
        const char* Section; // the lines of "[GuardRails]"
        const char* Problem; // the middle of the message
    };
    const TCase Cases[] = {
        {"Ceiling=0\r\n", "\"Ceiling=0\" in [GuardRails] is not a whole number from 1 to 100"},
        {"Ceiling=30%\r\n", "\"Ceiling=30%\" in [GuardRails] is not a whole number from 1 to 100"},
        {"Cooldown=999999\r\n", "\"Cooldown=999999\" in [GuardRails] is not a whole number from 0 to 604800"},
        {"HourlyCap=ten\r\n", "\"HourlyCap=ten\" in [GuardRails] is not a whole number from 0 to 1000000"},
        {"DailyCap=-1\r\n", "\"DailyCap=-1\" in [GuardRails] is not a whole number from 0 to 1000000"},
        {"RampStep=4.5\r\n", "\"RampStep=4.5\" in [GuardRails] is not a whole number from 0 to 100"},
        {"RampCeiling=\r\n", "\"RampCeiling=\" in [GuardRails] is not a whole number from 1 to 100"},
        {"Ramp=2\r\n", "\"Ramp=2\" in [GuardRails] is not 0 or 1"},
        // The first bad one in the table's order is named, whatever the file's order.
        {"ceiling=101\r\nCooldown=x\r\n",
         "\"Cooldown=x\" in [GuardRails] is not a whole number from 0 to 604800"},
    };
    for (const TCase& Case : Cases) {
        TTempDataFolder Data;
        Data.WriteDataFile("settings.dat", std::string("[GuardRails]\r\n; by hand\r\n") + Case.Section);
        const TSettings Settings;
        EXPECT_EQ(
            ErrorOf([&] { Settings.GuardRailOptions(); }),
            "The limits on stimuli in \"" + Data.DataFile("settings.dat").string() +
                "\" cannot be used: " + Case.Problem +
                ". Correct it in the Options dialog or in the file, or remove the file to start without "
                "limits.")
            << Case.Section;
    }
}

TEST(Settings, ASettingsFileThatCannotBeReadFailsTheReadingOfTheGuardRails) {
    const std::string Advice = ". The limits on stimuli in it cannot be read. Correct the file, or remove it "
                               "to start without limits.";
    const std::function<void(const TTempDataFolder&)> Files[] = {
        [](const TTempDataFolder& Data) {
            Data.WriteDataFile("settings.dat", "[GuardRails]\r\nCeiling=40\r\n; caf\xE9\r\n");
        },
        [](const TTempDataFolder& Data) {
            Data.WriteDataFile("settings.dat", "[GuardRails]\r\nCeiling=40\r\n" + std::string(4 << 20, ';'));
        },
        [](const TTempDataFolder& Data) {
            std::filesystem::create_directories(Data.DataFile("settings.dat"));
        },
    };
    for (const auto& MakeFile : Files) {
        TTempDataFolder Data;
        MakeFile(Data);
        const TSettings Settings;
        const std::string Prefix = "Unable to open file \"" + Data.DataFile("settings.dat").string() + "\": ";
        ASSERT_TRUE(Settings.ReadError().starts_with(Prefix)) << Settings.ReadError();
        EXPECT_EQ(ErrorOf([&] { Settings.GuardRailOptions(); }), Settings.ReadError() + Advice);
    }

    TTempDataFolder Data;
    Data.WriteDataFile("settings.dat", "[GuardRails]\r\nCeiling=40\r\n\xFF\r\n");
    EXPECT_EQ(ErrorOf([&] { TSettings().GuardRailOptions(); }), "Unable to open file \"" +
                                                                    Data.DataFile("settings.dat").string() +
                                                                    "\": It is not UTF-8 text" + Advice);
}

TEST(Settings, KeepsTheGuardRailsAndTheirSendsBesideWhatItDoesNotKnow) {
    TTempDataFolder Data;
    Data.WriteDataFile("settings.dat", "[General]\r\nShowWelcomeMessage=0\r\n\r\n[GuardRails]\r\n; mine\r\n"
                                       "Cooldown=9\r\nColour=red\r\n\r\n[GuardRailSends]\r\nTimes=1 x 3\r\n");
    TGuardRailOptions Options;
    Options.HourlyCap = 2;
    Options.Ramp = true;
    Options.RampMinutes = 3;
    {
        TSettings Settings;
        EXPECT_EQ(Settings.GuardRailSends(), (std::vector<std::int64_t>{1, 3}));
        EXPECT_EQ(Settings.GuardRailLastSend(), std::nullopt);
        Settings.SetGuardRailOptions(Options);
        Settings.SetGuardRailSends({1800000000, 1800000060});
        Settings.SetGuardRailLastSend(1800000061);
        Settings.Save();
    }
    EXPECT_EQ(
        Data.ReadDataFile("settings.dat"),
        "[General]\r\nShowWelcomeMessage=0\r\n\r\n[GuardRails]\r\n; mine\r\nCooldown=0\r\nColour=red\r\n"
        "HourlyCap=2\r\nDailyCap=0\r\nRampMinutes=3\r\nRampStep=0\r\nRampCeiling=100\r\nCeiling=100\r\n"
        "Ramp=1\r\n\r\n[GuardRailSends]\r\nTimes=1800000000 1800000060\r\nLast=1800000061\r\n");
    TSettings Again;
    EXPECT_TRUE(Again.GuardRailOptions() == Options);
    EXPECT_EQ(Again.GuardRailSends(), (std::vector<std::int64_t>{1800000000, 1800000060}));
    EXPECT_EQ(Again.GuardRailLastSend(), 1800000061);

    // The time of the last send is read as the times are: what is not a number is as if not there.
    for (const char* Bad :
         {"Last=\r\n", "Last=soon\r\n", "Last=12 13\r\n", "Last=99999999999999999999\r\n"}) {
        Data.WriteDataFile("settings.dat", std::string("[GuardRailSends]\r\n") + Bad);
        EXPECT_EQ(TSettings().GuardRailLastSend(), std::nullopt) << Bad;
    }
}

} // namespace

namespace {

// "Warn before a zap" is read as the limits are: off and at its defaults without the section, and a value
// that is there but cannot be used fails the reading rather than changing what a zap does.
TEST(Settings, TheWarningBeforeAZapIsReadAndCheckedLikeTheLimits) {
    {
        TTempDataFolder Data;
        EXPECT_TRUE(TSettings().WarnFirstOptions() == TWarnFirstOptions());
        Data.WriteDataFile("settings.dat",
                           "[WarnFirst]\r\nEnabled=1\r\nStimulus=2\r\nIntensity=15\r\nSeconds=30\r\n");
        EXPECT_TRUE(TSettings().WarnFirstOptions() == (TWarnFirstOptions{true, stBeep, 15, 30}));
    }
    struct TCase {
        const char* Section;
        const char* Problem;
    };
    const TCase Cases[] = {
        {"Enabled=yes\r\n", "\"Enabled=yes\" in [WarnFirst] is not 0 or 1"},
        {"Stimulus=1\r\n", "\"Stimulus=1\" in [WarnFirst] is not 0 (Vibrate) or 2 (Beep)"},
        {"Intensity=0\r\n", "\"Intensity=0\" in [WarnFirst] is not a whole number from 1 to 100"},
        {"Seconds=31\r\n", "\"Seconds=31\" in [WarnFirst] is not a whole number from 1 to 30"},
    };
    for (const TCase& Case : Cases) {
        TTempDataFolder Data;
        Data.WriteDataFile("settings.dat", std::string("[WarnFirst]\r\n") + Case.Section);
        const TSettings Settings;
        EXPECT_EQ(
            ErrorOf([&] { Settings.WarnFirstOptions(); }),
            "The limits on stimuli in \"" + Data.DataFile("settings.dat").string() +
                "\" cannot be used: " + Case.Problem +
                ". Correct it in the Options dialog or in the file, or remove the file to start without "
                "limits.")
            << Case.Section;
        // The Options dialog shows the default in its place, for the user to correct.
        EXPECT_TRUE(Settings.WarnFirstOptionsToEdit() == TWarnFirstOptions()) << Case.Section;
    }
}

} // namespace
