#include "shockers/Shockers.h"

#include "devices/OpenShockDevice.h"
#include "devices/PavlokDevice.h"
#include "devices/PiShockDevice.h"
#include "support/ErrorOf.h"
#ifndef _WIN32
#include "support/FileSizeLimit.h"
#endif
#include "support/TempDataFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <stdexcept>
#include <string>

namespace {

namespace fs = std::filesystem;

TPiShockShocker& AsPiShock(TShocker& Shocker) {
    return dynamic_cast<TPiShockShocker&>(Shocker);
}
TPavlokShocker& AsPavlok(TShocker& Shocker) {
    return dynamic_cast<TPavlokShocker&>(Shocker);
}
TOpenShockShocker& AsOpenShock(TShocker& Shocker) {
    return dynamic_cast<TOpenShockShocker&>(Shocker);
}

class ShockersTest : public testing::Test {
protected:
    std::string ListFile() const { return Folder.ReadDataFile("shockers.dat"); }

    TTempDataFolder Folder;
    TShockerList List;
};

TEST_F(ShockersTest, NoFileGivesAnEmptyListAndSavingItWritesAnEmptyPrivateFile) {
    List.LoadFromFile();
    EXPECT_EQ(List.Count(), 0);
    EXPECT_FALSE(fs::exists(Folder.DataFolder()));

    List.SaveToFile();
    ASSERT_TRUE(fs::exists(Folder.DataFile("shockers.dat")));
    EXPECT_EQ(fs::file_size(Folder.DataFile("shockers.dat")), 0u);
#ifndef _WIN32
    EXPECT_EQ(fs::status(Folder.DataFolder()).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(fs::status(Folder.DataFile("shockers.dat")).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
#endif
}

TEST_F(ShockersTest, LoadsWhatItCanInFileOrderAndSavesItCanonically) {
    Folder.WriteDataFile("shockers.dat", "; written by hand\r\n"
                                         "[second]\n"
                                         "Name = Wrist = left \n"
                                         "  type=  piSHOCK\n"
                                         "ShockerId=x1F\n"
                                         "UserId=\"12\"\n"
                                         "Extra=dropped\n"
                                         "; dropped too\n"
                                         "[no type]\n"
                                         "Name=skipped\n"
                                         "[odd type]\n"
                                         "Type=Pavlok2\n"
                                         "[first]\n"
                                         "ApiToken=tok=en\n"
                                         "Type=pavlok\n"
                                         "[SECOND]\n"
                                         "Type=Pavlok\n"
                                         "Name=same id, other case\n");
    List.LoadFromFile();
    ASSERT_EQ(List.Count(), 3);

    EXPECT_EQ(List[0].Id, "second");
    EXPECT_EQ(List[0].Name, "Wrist = left");
    ASSERT_EQ(List[0].DeviceModel(), dmPiShock);
    EXPECT_EQ(AsPiShock(List[0]).ShockerId, "x1F");
    EXPECT_EQ(AsPiShock(List[0]).UserId, "\"12\"");
    EXPECT_EQ(AsPiShock(List[0]).ClientId, "");
    EXPECT_EQ(AsPiShock(List[0]).Username, "");

    EXPECT_EQ(List[1].Id, "first");
    ASSERT_EQ(List[1].DeviceModel(), dmPavlok);
    EXPECT_EQ(AsPavlok(List[1]).ApiToken, "tok=en");

    // Sections are found ignoring case, so the later one reads the values of the first "second", its Type
    // included, and both end in one section when saved.
    EXPECT_EQ(List[2].Id, "SECOND");
    EXPECT_EQ(List[2].DeviceModel(), dmPiShock);
    EXPECT_EQ(List[2].Name, "Wrist = left");
    EXPECT_EQ(AsPiShock(List[2]).ShockerId, "x1F");

    List.SaveToFile();
    EXPECT_EQ(ListFile(), "[second]\r\n"
                          "Type=PiShock\r\n"
                          "Name=Wrist = left\r\n"
                          "Username=\r\n"
                          "ApiKey=\r\n"
                          "UserId=\"12\"\r\n"
                          "ClientId=\r\n"
                          "ShockerId=x1F\r\n"
                          "\r\n"
                          "[first]\r\n"
                          "Type=Pavlok\r\n"
                          "Name=\r\n"
                          "ApiToken=tok=en\r\n");

    // A later shocker in the same section replaces the earlier one's values key by key.
    AsPiShock(List[2]).ShockerId = "7";
    List[2].Name = "later";
    List.SaveToFile();
    EXPECT_NE(ListFile().find("[second]\r\nType=PiShock\r\nName=later\r\n"), std::string::npos);
    EXPECT_NE(ListFile().find("ShockerId=7\r\n\r\n[first]"), std::string::npos);
}

TEST_F(ShockersTest, NewShockersRoundTripThroughTheFile) {
    auto Pavlok = CreateShocker(dmPavlok, "  Arm  ");
    auto PiShock = CreateShocker(dmPiShock, "Leg");
    AsPiShock(*PiShock).Username = "me";
    AsPiShock(*PiShock).ApiKey = "key";
    AsPiShock(*PiShock).UserId = "not a number"; // only making the device cares
    AsPiShock(*PiShock).ClientId = "2";
    AsPiShock(*PiShock).ShockerId = "3";
    const std::string PavlokId = Pavlok->Id;
    const std::string PiShockId = PiShock->Id;
    List.Add(std::move(Pavlok));
    List.Add(std::move(PiShock));
    List.SaveToFile();
    EXPECT_EQ(ListFile(),
              "[" + PavlokId + "]\r\nType=Pavlok\r\nName=  Arm  \r\nApiToken=\r\n\r\n[" + PiShockId +
                  "]\r\nType=PiShock\r\nName=Leg\r\nUsername=me\r\nApiKey=key\r\nUserId=not a number\r\n"
                  "ClientId=2\r\nShockerId=3\r\n");

    TShockerList Loaded;
    Loaded.LoadFromFile();
    ASSERT_EQ(Loaded.Count(), 2);
    EXPECT_EQ(Loaded[0].Id, PavlokId);
    EXPECT_EQ(Loaded[0].Name, "Arm");
    EXPECT_EQ(Loaded[1].Id, PiShockId);
    EXPECT_EQ(AsPiShock(Loaded[1]).UserId, "not a number");
    EXPECT_EQ(AsPiShock(Loaded[1]).ShockerId, "3");
    EXPECT_EQ(Loaded.IndexOfId(PiShockId), 1);
}

TEST_F(ShockersTest, AFileOfTheFirstTwoKindsIsRewrittenByteForByte) {
    const std::string Canonical = "[{11111111-2222-3333-4444-555555555555}]\r\nType=Pavlok\r\nName=Arm\r\n"
                                  "ApiToken=tok\r\n\r\n[{66666666-7777-8888-9999-000000000000}]\r\n"
                                  "Type=PiShock\r\nName=Leg\r\nUsername=me\r\nApiKey=key\r\nUserId=1\r\n"
                                  "ClientId=2\r\nShockerId=3\r\n";
    Folder.WriteDataFile("shockers.dat", Canonical);
    List.LoadFromFile();
    List.SaveToFile();
    EXPECT_EQ(ListFile(), Canonical);
}

TEST_F(ShockersTest, OpenShockShockersKeepTheirKeysLikeTheOtherKinds) {
    Folder.WriteDataFile("shockers.dat",
                         "[first]\nType=Pavlok\nName=Arm\nApiToken=tok\n"
                         "[second]\ntype = OPENSHOCK\nName = Neck\nserver = https://shock.example.org/api\n"
                         "ShockerId= 0b6a2f4e-3c1d-4e5f-8a9b-7c6d5e4f3a2b \nToken=a=b\nExtra=dropped\n");
    List.LoadFromFile();
    ASSERT_EQ(List.Count(), 2);
    ASSERT_EQ(List[1].DeviceModel(), dmOpenShock);
    EXPECT_EQ(AsOpenShock(List[1]).Token, "a=b");
    EXPECT_EQ(AsOpenShock(List[1]).ShockerId, "0b6a2f4e-3c1d-4e5f-8a9b-7c6d5e4f3a2b");
    EXPECT_EQ(AsOpenShock(List[1]).Server, "https://shock.example.org/api");

    auto Added = CreateShocker(dmOpenShock, "Wrist");
    EXPECT_EQ(AsOpenShock(*Added).Server, "");
    const std::string AddedId = Added->Id;
    List.Add(std::move(Added));
    List.SaveToFile();
    EXPECT_EQ(ListFile(),
              "[first]\r\nType=Pavlok\r\nName=Arm\r\nApiToken=tok\r\n\r\n"
              "[second]\r\nType=OpenShock\r\nName=Neck\r\nToken=a=b\r\n"
              "ShockerId=0b6a2f4e-3c1d-4e5f-8a9b-7c6d5e4f3a2b\r\nServer=https://shock.example.org/api\r\n\r\n"
              "[" +
                  AddedId + "]\r\nType=OpenShock\r\nName=Wrist\r\nToken=\r\nShockerId=\r\nServer=\r\n");
}

TEST_F(ShockersTest, TheMaximumIntensityFollowsEachKindsKeysOnlyOnceItWasSet) {
    // As the program wrote it before shockers had a maximum: written again byte for byte.
    const std::string Without = "[band]\r\nType=Pavlok\r\nName=Band\r\nApiToken=tok\r\n\r\n"
                                "[collar]\r\nType=PiShock\r\nName=Collar\r\nUsername=me\r\nApiKey=key\r\n"
                                "UserId=1\r\nClientId=2\r\nShockerId=3\r\n";
    Folder.WriteDataFile("shockers.dat", Without);
    List.LoadFromFile();
    ASSERT_EQ(List.Count(), 2);
    EXPECT_EQ(List[0].MaxIntensity, std::nullopt);
    EXPECT_EQ(List[1].MaxIntensity, std::nullopt);
    List.SaveToFile();
    EXPECT_EQ(ListFile(), Without);

    // Set on one, and once blank, the key stays; where the file had it first does not matter.
    Folder.WriteDataFile("shockers.dat",
                         "[band]\r\nMaxIntensity=\r\nType=Pavlok\r\nName=Band\r\nApiToken=tok\r\n\r\n"
                         "[collar]\r\nType=PiShock\r\nName=Collar\r\nUsername=me\r\nApiKey=key\r\n"
                         "UserId=1\r\nClientId=2\r\nShockerId=3\r\n");
    List.LoadFromFile();
    EXPECT_EQ(List[0].MaxIntensity, "");
    List[1].MaxIntensity = "40";
    List.SaveToFile();
    const std::string With = "[band]\r\nType=Pavlok\r\nName=Band\r\nApiToken=tok\r\nMaxIntensity=\r\n\r\n"
                             "[collar]\r\nType=PiShock\r\nName=Collar\r\nUsername=me\r\nApiKey=key\r\n"
                             "UserId=1\r\nClientId=2\r\nShockerId=3\r\nMaxIntensity=40\r\n";
    EXPECT_EQ(ListFile(), With);
    TShockerList Again;
    Again.LoadFromFile();
    EXPECT_EQ(Again[0].MaxIntensity, "");
    EXPECT_EQ(Again[1].MaxIntensity, "40");
}

TEST_F(ShockersTest, SavingKeepsTheOldFilesEncoding) {
    Folder.WriteDataFile("shockers.dat", "\xEF\xBB\xBF[a]\r\nType=Pavlok\r\nName=\xC3\x84\r\n");
    List.LoadFromFile();
    ASSERT_EQ(List.Count(), 1);
    List.SaveToFile();
    EXPECT_EQ(ListFile(), "\xEF\xBB\xBF[a]\r\nType=Pavlok\r\nName=\xC3\x84\r\nApiToken=\r\n");

    List.Clear();
    List.SaveToFile();
    EXPECT_EQ(ListFile(), "\xEF\xBB\xBF");

    Folder.WriteDataFile("shockers.dat", std::string("\xFF\xFE[\0a\0]\0", 8));
    List.Add(CreateShocker(dmPavlok, "x"));
    List.SaveToFile();
    EXPECT_EQ(ListFile().substr(0, 6), std::string("\xFF\xFE[\0{\0", 6));
}

#ifndef _WIN32 // a file-size limit makes the save fail
TEST_F(ShockersTest, FailedSavesLeaveFileAndListAlone) {
    Folder.WriteDataFile("shockers.dat", "[old]\r\nType=Pavlok\r\nName=Old\r\n");
    List.Add(CreateShocker(dmPavlok, "New"));
    {
        TFileSizeLimit Limit(8);
        EXPECT_EQ(ErrorOf([&] { List.SaveToFile(); }), "Unable to create file \"" +
                                                           Folder.DataFile("shockers.dat").string() +
                                                           "\": File too large");
    }
    EXPECT_EQ(ListFile(), "[old]\r\nType=Pavlok\r\nName=Old\r\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(Folder.DataFolder()), fs::directory_iterator()), 1);
    ASSERT_EQ(List.Count(), 1);
    EXPECT_EQ(List[0].Name, "New");

    // The data root is a plain file, so the data folder cannot exist.
    std::ofstream(Folder.Root() / "plain") << "x";
    setenv("XDG_CONFIG_HOME", (Folder.Root() / "plain").c_str(), 1);
    EXPECT_EQ(ErrorOf([&] { List.SaveToFile(); }),
              "Could not create directory \"" + (Folder.Root() / "plain" / "Nudgekit").string() + "/\"");
    EXPECT_EQ(List.Count(), 1);
}
#endif

TEST_F(ShockersTest, AFileThatCannotBeReadIsNeitherLoadedNorSavedOver) {
    List.Add(CreateShocker(dmPavlok, "gone"));
    const std::string Damaged = "[a]\r\nType=Pavlok\r\nName=Caf\xE9\r\n"; // Latin-1, not UTF-8
    Folder.WriteDataFile("shockers.dat", Damaged);
    const std::string OpenError =
        "Unable to open file \"" + Folder.DataFile("shockers.dat").string() + "\": It is not UTF-8 text";
    EXPECT_EQ(ErrorOf([&] { List.LoadFromFile(); }), OpenError);
    EXPECT_EQ(List.Count(), 0);

    List.Add(CreateShocker(dmPavlok, "new"));
    EXPECT_EQ(ErrorOf([&] { List.SaveToFile(); }),
              OpenError + ". The shocker list was not saved, so that the shockers in the file are not lost.");
    EXPECT_EQ(ListFile(), Damaged);
}

TEST_F(ShockersTest, ListOperationsAndIndexOfId) {
    Folder.WriteDataFile("shockers.dat",
                         "[a]\r\nType=Pavlok\r\n[B]\r\nType=Pavlok\r\n[c]\r\nType=PiShock\r\n");
    List.LoadFromFile();
    ASSERT_EQ(List.Count(), 3);
    EXPECT_EQ(List.IndexOfId("B"), 1);
    EXPECT_EQ(List.IndexOfId("b"), -1);
    EXPECT_EQ(List.IndexOfId(""), -1);
    EXPECT_THROW(List[3], std::out_of_range);
    EXPECT_THROW(List[-1], std::out_of_range);
    EXPECT_THROW(List.Delete(3), std::out_of_range);
    List.Delete(1);
    EXPECT_EQ(List.IndexOfId("c"), 1);
    std::vector<std::string> Ids;
    for (const auto& Shocker : List)
        Ids.push_back(Shocker->Id);
    EXPECT_EQ(Ids, (std::vector<std::string>{"a", "c"}));
}

TEST(ShockerModelTest, DeviceModelIdsMatchIgnoringCaseOnly) {
    const struct {
        std::string Text;
        bool Matches;
        TDeviceModel Model;
    } Cases[] = {
        {"Pavlok", true, dmPavlok},       {"PAVLOK", true, dmPavlok},
        {"pishock", true, dmPiShock},     {"PiShock", true, dmPiShock},
        {"openShock", true, dmOpenShock}, {" Pavlok", false, dmPavlok},
        {"Pavlo", false, dmPavlok},       {"", false, dmPavlok},
        {"PiShock2", false, dmPavlok},
    };
    for (const auto& Case : Cases) {
        TDeviceModel Model = dmPavlok;
        EXPECT_EQ(TryStrToDeviceModel(Case.Text, Model), Case.Matches) << Case.Text;
        if (Case.Matches) {
            EXPECT_EQ(Model, Case.Model) << Case.Text;
        }
    }
}

TEST(ShockerModelTest, CreateShockerMakesTheKindWithAFreshGuid) {
    const auto Pavlok = CreateShocker(dmPavlok, "P");
    const auto PiShock = CreateShocker(dmPiShock, "S");
    EXPECT_EQ(Pavlok->DeviceModel(), dmPavlok);
    EXPECT_EQ(PiShock->DeviceModel(), dmPiShock);
    EXPECT_EQ(Pavlok->Name, "P");
    EXPECT_TRUE(std::regex_match(Pavlok->Id, std::regex("\\{[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\\}")));
    EXPECT_NE(Pavlok->Id, PiShock->Id);
    EXPECT_EQ(dynamic_cast<const TPiShockShocker&>(*PiShock).UserId, "");
}

TEST(ShockerModelTest, CreateDeviceMakesTheKindsDevice) {
    TPavlokShocker Pavlok("id", "P");
    EXPECT_NE(std::dynamic_pointer_cast<TPavlokDevice>(Pavlok.CreateDevice({})), nullptr);

    TPiShockShocker PiShock("id", "S");
    PiShock.UserId = "$10";
    PiShock.ClientId = " 2";
    PiShock.ShockerId = "-3";
    EXPECT_NE(std::dynamic_pointer_cast<TPiShockDevice>(PiShock.CreateDevice({})), nullptr);

    TOpenShockShocker OpenShock("id", "O");
    OpenShock.ShockerId = "0b6a2f4e-3c1d-4e5f-8a9b-7c6d5e4f3a2b";
    EXPECT_NE(std::dynamic_pointer_cast<TOpenShockDevice>(OpenShock.CreateDevice({})), nullptr);
    OpenShock.Server = "https://shock.example.org:8443/api";
    EXPECT_NE(std::dynamic_pointer_cast<TOpenShockDevice>(OpenShock.CreateDevice({})), nullptr);
    OpenShock.Server = "shock.example.org";
    EXPECT_EQ(
        ErrorOf([&] { OpenShock.CreateDevice({}); }),
        "The OpenShock server address \"shock.example.org\" is not valid: it must be an absolute address "
        "that starts with https://, such as https://api.openshock.app.");

    // The ids are converted shocker, client, user: the first bad one is reported.
    const struct {
        std::string UserId, ClientId, ShockerId, Error;
    } Cases[] = {
        {"u", "c", "s", "\"s\" is an invalid integer"},
        {"u", "c", "1", "\"c\" is an invalid integer"},
        {"u", "1", "1", "\"u\" is an invalid integer"},
        {"1", "1", "", "\"\" is an invalid integer"},
        {"2147483648", "1", "1", "\"2147483648\" is an invalid integer"},
    };
    for (const auto& Case : Cases) {
        PiShock.UserId = Case.UserId;
        PiShock.ClientId = Case.ClientId;
        PiShock.ShockerId = Case.ShockerId;
        EXPECT_EQ(ErrorOf([&] { PiShock.CreateDevice({}); }), Case.Error);
    }
}

} // namespace
