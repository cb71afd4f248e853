#include "app/Settings.h"
#include "support/ErrorOf.h"
#include "support/TempDataFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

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

} // namespace
