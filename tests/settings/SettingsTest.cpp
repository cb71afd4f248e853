#include "settings/Settings.h"
#include "support/ErrorOf.h"
#include "support/TempDataFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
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

TEST(Settings, ReadsTheGuardRailsWithAnythingUnreadableOff) {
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
    const TCase Cases[] = {
        {"", {}},
        {"Cooldown=30\r\nHourlyCap=4\r\nDailyCap=12\r\nRamp=1\r\nRampMinutes=5\r\nRampStep=10\r\n"
         "RampCeiling=90\r\nCeiling=80\r\n",
         All},
        // Whole numbers as the rest of the program reads them: blanks before, hexadecimal.
        {"cooldown= $10\r\n", CooldownOnly},
        {"Cooldown=ten\r\nHourlyCap=-1\r\nDailyCap=4.5\r\nRamp=2\r\nRampMinutes=5\r\nRampStep=10\r\n"
         "RampCeiling=0\r\nCeiling=101\r\n",
         [] {
             TGuardRailOptions Options;
             Options.RampMinutes = 5;
             Options.RampStep = 10;
             return Options;
         }()},
        {"Ceiling=\r\nRampCeiling=\r\n", {}},
    };
    for (const TCase& Case : Cases) {
        TTempDataFolder Data;
        Data.WriteDataFile("settings.dat", std::string("[GuardRails]\r\n") + Case.Section);
        EXPECT_TRUE(TSettings().GuardRailOptions() == Case.Options) << Case.Section;
    }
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
        Settings.SetGuardRailOptions(Options);
        Settings.SetGuardRailSends({1800000000, 1800000060});
        Settings.Save();
    }
    EXPECT_EQ(
        Data.ReadDataFile("settings.dat"),
        "[General]\r\nShowWelcomeMessage=0\r\n\r\n[GuardRails]\r\n; mine\r\nCooldown=0\r\nColour=red\r\n"
        "HourlyCap=2\r\nDailyCap=0\r\nRampMinutes=3\r\nRampStep=0\r\nRampCeiling=100\r\nCeiling=100\r\n"
        "Ramp=1\r\n\r\n[GuardRailSends]\r\nTimes=1800000000 1800000060\r\n");
    TSettings Again;
    EXPECT_TRUE(Again.GuardRailOptions() == Options);
    EXPECT_EQ(Again.GuardRailSends(), (std::vector<std::int64_t>{1800000000, 1800000060}));
}

} // namespace
