#include "settings/WatchRuleSettings.h"
#include "settings/MainWindowChoices.h"
#include "settings/Settings.h"
#include "settings/WatchRuleList.h"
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

// The rules as the Rules dialog gives them back when it changed none: each from where it was read.
std::vector<TEditedWatchRule> AsRead(const std::vector<TStoredWatchRule>& Rules) {
    std::vector<TEditedWatchRule> Edited;
    for (const TStoredWatchRule& Rule : Rules)
        Edited.push_back({Rule, static_cast<int>(Edited.size())});
    return Edited;
}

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
        WriteWatchRules(Settings, AsRead(Read));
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
        WriteWatchRules(Settings, {{EveningVideo()}, {Second}});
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
    Data.WriteDataFile(
        "settings.dat",
        MainWindow + "[Rule2]\r\nTitleSearchText=Reddit\r\nShockerIds= " + Collar +
            " ,\r\nColour=red\r\n[Rule10]\r\nTitleSearchText=Ten\r\nShockerIds=" + Band +
            "\r\n[Rule1]\r\nName=First\r\nTitleSearchText=One\r\n" + "ShockerIds=" + Band +
            "\r\n[Rules]\r\nTitleSearchText=Not a rule\r\n[Rule1x]\r\nTitleSearchText=Nor this\r\n");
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

TEST(WatchRuleSettings, TheDialogsChangesRewriteOnlyWhatChangedAndRulesKeepTheirLines) {
    TTempDataFolder Data;
    // Written by hand: comments, a key this program does not know, a stray line and values that cannot be
    // used, which the dialog shows as their defaults.
    const std::string A =
        "[Rule1]\r\n; the evening\r\nName=A\r\nTitleSearchText=x\r\nIntensity=15%\r\nShockerIds=" + Band +
        ", " + Band + "\r\nEnabled=no\r\nColour=red\r\n";
    const std::string B =
        "[Rule2]\r\nName=B\r\n; keep\r\nTitleSearchText=y\r\nShockerIds=" + Band + "\r\n=stray\r\n";
    const std::string C = "[Rule3]\r\nName=C\r\nTitleSearchText=z\r\nShockerIds=" + Collar + "\r\n";
    const std::string Window = "[Window]\r\nLeft=1\r\n";
    const auto Write = [](const TWatchRuleList& List) {
        TSettings Settings;
        WriteWatchRules(Settings, List.EditedRules());
        Settings.Save();
    };
    const auto Read = [] {
        const TSettings Settings;
        const TWatchRulesToEdit Read = ReadWatchRulesToEdit(Settings);
        return TWatchRuleList(TStoredWatchRule(), Read.Rules);
    };

    Data.WriteDataFile("settings.dat", MainWindow + "\r\n" + A + "\r\n" + B + "\r\n" + C + "\r\n" + Window);
    {
        const TSettings Settings;
        EXPECT_EQ(
            ReadWatchRulesToEdit(Settings).Problems,
            (std::vector<std::string>{
                "The rule \"A\": \"Intensity=15%\" in [Rule1] is not a whole number from 1 to 100.",
                "The rule \"A\": \"ShockerIds=" + Band + ", " + Band + "\" in [Rule1] names the shocker \"" +
                    Band + "\" twice; a rule sends each of its shockers one stimulus per match.",
                "The rule \"A\": \"Enabled=no\" in [Rule1] is not 0 or 1."}));
    }
    TWatchRuleList List = Read();
    EXPECT_EQ(List[1].Intensity, 70);
    EXPECT_TRUE(List[1].Enabled);
    Write(List); // OK without a change
    EXPECT_EQ(Data.ReadDataFile("settings.dat"),
              MainWindow + "\r\n" + A + "\r\n" + B + "\r\n" + C + "\r\n" + Window);

    // One value of one rule: that line alone changes, the other rules and values keep their bytes.
    TStoredWatchRule Edited = List[2];
    Edited.Intensity = 40;
    List.Replace(2, Edited);
    Write(List);
    const std::string EditedB = "[Rule2]\r\nName=B\r\n; keep\r\nTitleSearchText=y\r\nShockerIds=" + Band +
                                "\r\n=stray\r\nIntensity=40\r\n";
    EXPECT_EQ(Data.ReadDataFile("settings.dat"),
              MainWindow + "\r\n" + A + "\r\n" + EditedB + "\r\n" + C + "\r\n" + Window);

    // Switching a rule off writes its switch in its place; removing one moves the later rules up a number
    // with all their lines.
    List = Read();
    List.SetEnabled(1, false);
    List.Remove(2);
    Write(List);
    const std::string OffA =
        "[Rule1]\r\n; the evening\r\nName=A\r\nTitleSearchText=x\r\nIntensity=15%\r\nShockerIds=" + Band +
        ", " + Band + "\r\nEnabled=0\r\nColour=red\r\n";
    EXPECT_EQ(Data.ReadDataFile("settings.dat"),
              MainWindow + "\r\n" + OffA +
                  "\r\n[Rule2]\r\nName=C\r\nTitleSearchText=z\r\nShockerIds=" + Collar + "\r\n\r\n" + Window);

    // Moving swaps the lines of the two sections; a new rule is written whole.
    List = Read();
    List.MoveUp(2);
    TStoredWatchRule New = EveningVideo();
    List.Add(New);
    Write(List);
    EXPECT_EQ(Data.ReadDataFile("settings.dat"),
              MainWindow + "\r\n[Rule1]\r\nName=C\r\nTitleSearchText=z\r\nShockerIds=" + Collar + "\r\n\r\n" +
                  "[Rule2]" + OffA.substr(7) + "\r\n" + Window + "\r\n" + EveningVideoSection.substr(0, 5) +
                  "3" + EveningVideoSection.substr(6));
    const TSettings Settings;
    EXPECT_EQ(ReadWatchRulesToEdit(Settings).Rules, List.OtherRules());
}

TEST(WatchRuleSettings, ARuleThatCannotBeUsedFailsTheReadingNamingTheRuleAndTheKey) {
    struct TCase {
        std::string Section; // the lines of "[Rule1]" after its name
        std::string Problem;
        std::string Header = "[Rule1]";
        bool ToEdit = true; // the reader for the dialog says so too
        std::string Advice = "Correct it in the Rules dialog or in the file.";
    };
    const std::string Ids = "ShockerIds=" + Band + "\r\n";
    const std::string Text = "TitleSearchText=x\r\n";
    const TCase Cases[] = {
        {Ids, "\"TitleSearchText=\" in [Rule1] has no text to find; a rule needs one."},
        // The no-break space and the ideographic space find nothing either.
        {"TitleSearchText=\xC2\xA0 \xE3\x80\x80\r\n" + Ids,
         "\"TitleSearchText=\xC2\xA0 \xE3\x80\x80\" in [Rule1] holds blanks only, which find nothing; a rule "
         "needs a text to find."},
        {Text, "\"ShockerIds=\" in [Rule1] names no shocker; a rule needs at least one."},
        {Text + "ShockerIds=" + Band + ",{gone}\r\n",
         "\"ShockerIds=" + Band +
             ",{gone}\" in [Rule1] names the shocker \"{gone}\", which is not in the shocker "
             "list.",
         "[Rule1]", false},
        {Text + "ShockerIds=" + Band + ", " + Band + "," + Collar + "\r\n",
         "\"ShockerIds=" + Band + ", " + Band + "," + Collar + "\" in [Rule1] names the shocker \"" + Band +
             "\" twice; a rule sends each of its shockers one stimulus per match."},
        {Text + Ids + "Intensity=0\r\n", "\"Intensity=0\" in [Rule1] is not a whole number from 1 to 100."},
        {Text + Ids + "Intensity=\r\n", "\"Intensity=\" in [Rule1] is not a whole number from 1 to 100."},
        {Text + Ids + "StimulusType=3\r\n",
         "\"StimulusType=3\" in [Rule1] is not 0 (Vibrate), 1 (Zap) or 2 (Beep)."},
        {Text + Ids + "Enabled=yes\r\n", "\"Enabled=yes\" in [Rule1] is not 0 or 1."},
        {Text + Ids + "Schedule=Mon 20:00-25:00\r\n", "\"Schedule=Mon 20:00-25:00\" in [Rule1] cannot be "
                                                      "read. The span \"Mon 20:00-25:00\" ends at \"25:00\", "
                                                      "which is not a time of day from 00:00 to 24:00."},
        {Text + Ids + "\r\n[rule1]\r\nTitleSearchText=y\r\n", "[Rule1] appears twice."},
        // A section meant as a rule's that would not be read would leave its rule out without a word.
        {Text + Ids,
         "its section [Rule01] is not numbered as a rule's: a whole number from 1 to 999999 "
         "without leading zeros, like [Rule1].",
         "[Rule01]", true, "Correct the section's name in the file."},
        {Text + Ids,
         "its section [rule0] is not numbered as a rule's: a whole number from 1 to 999999 "
         "without leading zeros, like [Rule1].",
         "[rule0]", true, "Correct the section's name in the file."},
        {Text + Ids,
         "its section [Rule1000000] is not numbered as a rule's: a whole number from 1 to 999999 "
         "without leading zeros, like [Rule1].",
         "[Rule1000000]", true, "Correct the section's name in the file."},
    };
    for (const TCase& Case : Cases) {
        TTempDataFolder Data;
        Data.WriteDataFile("settings.dat", MainWindow + Case.Header + "\r\nName=Evening\r\n" + Case.Section);
        const TSettings Settings;
        EXPECT_EQ(ErrorOf([&] { ReadWatchRules(Settings, KnownIds); }),
                  "The rule \"Evening\" in \"" + Data.DataFile("settings.dat").string() +
                      "\" cannot be used: " + Case.Problem + " " + Case.Advice)
            << Case.Section;
        // The dialog names each such value above its list.
        std::vector<std::string> Problems;
        EXPECT_NO_THROW(Problems = ReadWatchRulesToEdit(Settings).Problems);
        if (Case.ToEdit) {
            ASSERT_EQ(Problems.size(), 1u) << Case.Section;
            EXPECT_TRUE(Problems[0].starts_with("The rule \"Evening\": " +
                                                Case.Problem.substr(0, Case.Problem.size() - 1)))
                << Problems[0];
        } else {
            EXPECT_TRUE(Problems.empty());
        }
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
