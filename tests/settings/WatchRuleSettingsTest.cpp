#include "settings/WatchRuleSettings.h"
#include "settings/MainWindowChoices.h"
#include "settings/Settings.h"
#include "support/ErrorOf.h"
#include "support/TempDataFolder.h"

#include <gtest/gtest.h>

namespace {

const std::string Band = "{0B6A2F4E-3C1D-4E5F-8A9B-7C6D5E4F3A2B}";
const std::string Collar = "{11111111-2222-3333-4444-555555555555}";
const std::vector<std::string> KnownIds{Band, Collar};

const std::string MainWindow =
    "[MainWindow]\r\nShockerId=" + Band + "\r\nStimulusType=1\r\nIntensity=40\r\nTitleSearchText=Blocked\r\n";

TStoredWatchRule EveningVideo() {
    TStoredWatchRule Rule;
    Rule.Name = "Evening video";
    Rule.TitleSearchText = "YouTube";
    Rule.StimulusType = stVibrate;
    Rule.Intensity = 30;
    Rule.ShockerIds = {Band, Collar};
    Rule.Enabled = true;
    Rule.Schedule = "Mon,Tue,Wed,Thu,Fri 20:00-23:30; Sat,Sun 10:00-02:00";
    return Rule;
}

const std::string EveningVideoSection = "[Rule1]\r\nName=Evening video\r\nTitleSearchText=YouTube\r\n"
                                        "StimulusType=0\r\nIntensity=30\r\nShockerIds=" +
                                        Band + "," + Collar +
                                        "\r\nEnabled=1\r\n"
                                        "Schedule=Mon,Tue,Wed,Thu,Fri 20:00-23:30; Sat,Sun 10:00-02:00\r\n";

// Loads and saves as the program does: the main window's choices, and with Rules also its schedule and the
// rules.
void LoadAndSave(bool Rules) {
    TSettings Settings;
    const std::vector<TStoredWatchRule> Read =
        Rules ? ReadWatchRules(Settings, KnownIds) : std::vector<TStoredWatchRule>{};
    const std::string Schedule = Rules ? ReadMainWindowSchedule(Settings) : "";
    TMainWindowChoices::ReadFrom(Settings).WriteTo(Settings);
    if (Rules) {
        WriteMainWindowSchedule(Settings, Schedule);
        WriteWatchRules(Settings, Read);
    }
    Settings.Save();
}

TEST(WatchRuleSettings, AFileWithoutRulesIsWrittenBackAsBefore) {
    struct TCase {
        std::string File;
        bool AsWritten; // the writer's own layout, which a save gives back byte for byte
    };
    const TCase Cases[] = {
        {MainWindow, true},
        {"; written by hand\r\n[Window]\r\nLeft=10\r\n\r\n" + MainWindow +
             "\r\n[General]\r\n; once only\r\nShowWelcomeMessage=1\r\nOther=x\r\n",
         true},
        {"[General]\r\nShowWelcomeMessage=0\r\n\r\n[GuardRails]\r\n; "
         "mine\r\nCooldown=9\r\nColour=red\r\n\r\n" +
             MainWindow + "Schedule=\r\n\r\n[GuardRailSends]\r\nTimes=1 x 3\r\n",
         true},
        // Written by hand: a save lays it out as it always did.
        {"[general]\nshowwelcomemessage = 0\n[mainwindow]\nshockerid=" + Band +
             "\nstimulustype=0\nintensity=70\ntitlesearchtext=Blocked by Cold Turkey\n",
         false},
    };
    for (const TCase& Case : Cases) {
        TTempDataFolder Data;
        Data.WriteDataFile("settings.dat", Case.File);
        LoadAndSave(false);
        const std::string Before = Data.ReadDataFile("settings.dat");
        Data.WriteDataFile("settings.dat", Case.File);
        LoadAndSave(true);
        EXPECT_EQ(Data.ReadDataFile("settings.dat"), Before) << Case.File;
        if (Case.AsWritten) {
            EXPECT_EQ(Data.ReadDataFile("settings.dat"), Case.File);
        }
    }
}

TEST(WatchRuleSettings, WritesRulesAfterTheMainWindowAndReadsThemBack) {
    TTempDataFolder Data;
    Data.WriteDataFile("settings.dat", "[General]\r\nShowWelcomeMessage=0\r\n\r\n" + MainWindow);
    TStoredWatchRule Second;
    Second.Name = "Blocker";
    Second.TitleSearchText = "Blocked by Cold Turkey";
    Second.StimulusType = stZap;
    Second.Intensity = 55;
    Second.ShockerIds = {Collar};
    Second.Enabled = false;
    {
        TSettings Settings;
        WriteMainWindowSchedule(Settings, "Sat 10:00-12:00");
        WriteWatchRules(Settings, {EveningVideo(), Second});
        Settings.Save();
    }
    EXPECT_EQ(
        Data.ReadDataFile("settings.dat"),
        "[General]\r\nShowWelcomeMessage=0\r\n\r\n" + MainWindow + "Schedule=Sat 10:00-12:00\r\n\r\n" +
            EveningVideoSection +
            "\r\n[Rule2]\r\nName=Blocker\r\nTitleSearchText=Blocked by Cold Turkey\r\nStimulusType=1\r\n"
            "Intensity=55\r\nShockerIds=" +
            Collar + "\r\nEnabled=0\r\nSchedule=\r\n");
    const TSettings Settings;
    EXPECT_EQ(ReadWatchRules(Settings, KnownIds), (std::vector<TStoredWatchRule>{EveningVideo(), Second}));
    EXPECT_EQ(ReadMainWindowSchedule(Settings), "Sat 10:00-12:00");
}

TEST(WatchRuleSettings, ReadsRulesInNumberOrderWithDefaultsAndKeepsUnknownKeys) {
    TTempDataFolder Data;
    Data.WriteDataFile("settings.dat",
                       MainWindow + "[Rule2]\r\nTitleSearchText=Reddit\r\nShockerIds= " + Collar +
                           " ,\r\nColour=red\r\n[Rule10]\r\nTitleSearchText=Ten\r\nShockerIds=" + Band +
                           "\r\n[Rule1]\r\nName=First\r\nTitleSearchText=One\r\n" + "ShockerIds=" + Band +
                           "\r\n[Rule01]\r\nTitleSearchText=Not a rule\r\n");
    const std::vector<TStoredWatchRule> Rules = ReadWatchRules(TSettings(), KnownIds);
    ASSERT_EQ(Rules.size(), 3u);
    EXPECT_EQ(Rules[0].Name, "First");
    EXPECT_EQ(Rules[1].TitleSearchText, "Reddit");
    EXPECT_EQ(Rules[1].ShockerIds, std::vector<std::string>{Collar});
    EXPECT_EQ(Rules[1].StimulusType, stVibrate);
    EXPECT_EQ(Rules[1].Intensity, 70);
    EXPECT_TRUE(Rules[1].Enabled);
    EXPECT_EQ(Rules[1].Schedule, "");
    EXPECT_EQ(Rules[1].OtherKeys, (std::vector<std::pair<std::string, std::string>>{{"Colour", "red"}}));
    EXPECT_EQ(Rules[2].TitleSearchText, "Ten");
}

TEST(WatchRuleSettings, RemovingARuleRenumbersTheLaterOnesWithTheirUnknownKeys) {
    TTempDataFolder Data;
    const std::string Rule = "TitleSearchText=x\r\nStimulusType=0\r\nIntensity=70\r\nShockerIds=" + Band +
                             "\r\nEnabled=1\r\nSchedule=\r\n";
    const std::string Before = MainWindow + "\r\n[Rule1]\r\nName=A\r\n" + Rule + "\r\n[Rule2]\r\nName=B\r\n" +
                               Rule + "\r\n[Rule3]\r\nName=C\r\n" + Rule +
                               "Colour=red\r\n\r\n[Window]\r\nLeft=1\r\n";
    Data.WriteDataFile("settings.dat", Before);
    {
        TSettings Settings;
        std::vector<TStoredWatchRule> Rules = ReadWatchRulesToEdit(Settings);
        WriteWatchRules(Settings, Rules);
        EXPECT_FALSE(Settings.ReadKeys("Rule3").empty());
        Settings.Save();
        EXPECT_EQ(Data.ReadDataFile("settings.dat"), Before); // unchanged rules stay where they are

        Rules.erase(Rules.begin() + 1);
        WriteWatchRules(Settings, Rules);
        Settings.Save();
    }
    EXPECT_EQ(Data.ReadDataFile("settings.dat"),
              MainWindow + "\r\n[Window]\r\nLeft=1\r\n\r\n[Rule1]\r\nName=A\r\n" + Rule +
                  "\r\n[Rule2]\r\nName=C\r\n" + Rule + "Colour=red\r\n");
}

TEST(WatchRuleSettings, ARuleThatCannotBeUsedFailsTheReadingNamingTheRuleAndTheKey) {
    struct TCase {
        std::string Section; // the lines of "[Rule1]" after its name
        std::string Problem;
    };
    const std::string Ids = "ShockerIds=" + Band + "\r\n";
    const TCase Cases[] = {
        {Ids, "\"TitleSearchText=\" in [Rule1] has no text to find; a rule needs one"},
        {"TitleSearchText=x\r\n", "\"ShockerIds=\" in [Rule1] names no shocker; a rule needs at least one"},
        {"TitleSearchText=x\r\nShockerIds=" + Band + ",{gone}\r\n",
         "\"ShockerIds=" + Band +
             ",{gone}\" in [Rule1] names the shocker \"{gone}\", which is not in the shocker list"},
        {"TitleSearchText=x\r\n" + Ids + "Intensity=0\r\n",
         "\"Intensity=0\" in [Rule1] is not a whole number from 1 to 100"},
        {"TitleSearchText=x\r\n" + Ids + "Intensity=\r\n",
         "\"Intensity=\" in [Rule1] is not a whole number from 1 to 100"},
        {"TitleSearchText=x\r\n" + Ids + "StimulusType=3\r\n",
         "\"StimulusType=3\" in [Rule1] is not 0 (Vibrate), 1 (Zap) or 2 (Beep)"},
        {"TitleSearchText=x\r\n" + Ids + "Enabled=yes\r\n", "\"Enabled=yes\" in [Rule1] is not 0 or 1"},
        {"TitleSearchText=x\r\n" + Ids + "Schedule=Mon 20:00-25:00\r\n",
         "\"Schedule=Mon 20:00-25:00\" in [Rule1] cannot be read. The span \"Mon 20:00-25:00\" ends at "
         "\"25:00\", "
         "which is not a time of day from 00:00 to 24:00"},
        {"TitleSearchText=x\r\n" + Ids + "\r\n[rule1]\r\nTitleSearchText=y\r\n", "[Rule1] appears twice"},
    };
    for (const TCase& Case : Cases) {
        TTempDataFolder Data;
        Data.WriteDataFile("settings.dat", MainWindow + "[Rule1]\r\nName=Evening\r\n" + Case.Section);
        const TSettings Settings;
        EXPECT_EQ(ErrorOf([&] { ReadWatchRules(Settings, KnownIds); }),
                  "The rule \"Evening\" in \"" + Data.DataFile("settings.dat").string() +
                      "\" cannot be used: " + Case.Problem +
                      ". Correct it in the Rules dialog or in the file.")
            << Case.Section;
        EXPECT_NO_THROW(ReadWatchRulesToEdit(Settings));
    }

    TTempDataFolder Data;
    Data.WriteDataFile("settings.dat", MainWindow + "Schedule=Mon\r\n");
    EXPECT_EQ(
        ErrorOf([] { ReadMainWindowSchedule(TSettings()); }),
        "The rule \"Main window\" in \"" + Data.DataFile("settings.dat").string() +
            "\" cannot be used: \"Schedule=Mon\" in [MainWindow] cannot be read. The span \"Mon\" has no "
            "times; write a span as days and times, like \"Mon,Tue 20:00-23:30\". Correct it in the Rules "
            "dialog or in the file.");
    EXPECT_EQ(ReadMainWindowScheduleToEdit(TSettings()), "Mon");

    // A file that cannot be read holds rules that cannot be known: watching must not start without them.
    Data.WriteDataFile("settings.dat", MainWindow + "\xFF\r\n");
    EXPECT_EQ(
        ErrorOf([] { ReadWatchRules(TSettings(), KnownIds); }),
        "Unable to open file \"" + Data.DataFile("settings.dat").string() +
            "\": It is not UTF-8 text. The watch rules in it cannot be read. Correct the file, or remove it "
            "to start over.");
}

} // namespace
