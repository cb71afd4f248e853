#include "gui/ShockerSettingRows.h"

#include <gtest/gtest.h>

namespace {

TEST(ShockerSettingRows, ShowsTheRowsOfEachModelInOrderAndReadsThemBack) {
    TPiShockShocker PiShock("{id}", "Collar");
    PiShock.Username = "me";
    PiShock.ApiKey = "key";
    PiShock.UserId = "1";
    PiShock.ClientId = "2";
    PiShock.ShockerId = "3";
    TSettingRows Rows{{"stale", "row"}};
    FillSettingRows(PiShock, Rows);
    EXPECT_EQ(Rows, (TSettingRows{{"Name", "Collar"},
                                  {"Username", "me"},
                                  {"API key", "key"},
                                  {"User ID", "1"},
                                  {"Client ID", "2"},
                                  {"Shocker ID", "3"},
                                  {"Maximum intensity (%)", ""}}));

    TPavlokShocker Pavlok("{id}", "Band");
    Pavlok.ApiToken = "token";
    Pavlok.MaxIntensity = "40";
    FillSettingRows(Pavlok, Rows);
    EXPECT_EQ(Rows,
              (TSettingRows{{"Name", "Band"}, {"API token", "token"}, {"Maximum intensity (%)", "40"}}));

    TOpenShockShocker OpenShock("{id}", "Neck");
    OpenShock.Token = "token";
    OpenShock.ShockerId = "guid";
    OpenShock.Server = "https://shock.example.org";
    FillSettingRows(OpenShock, Rows);
    EXPECT_EQ(Rows, (TSettingRows{{"Name", "Neck"},
                                  {"API token", "token"},
                                  {"Shocker GUID", "guid"},
                                  {"Server", "https://shock.example.org"},
                                  {"Maximum intensity (%)", ""}}));
    ReadSettingRows({{"Name", "Neck"}, {"API token", "new"}, {"Shocker GUID", "g"}}, OpenShock);
    EXPECT_EQ(OpenShock.Token, "new");
    EXPECT_EQ(OpenShock.ShockerId, "g");
    EXPECT_EQ(OpenShock.Server, "");

    // A row that is missing empties its field.
    ReadSettingRows({{"Name", "Renamed"}, {"Client ID", "9"}}, PiShock);
    EXPECT_EQ(PiShock.Name, "Renamed");
    EXPECT_EQ(PiShock.Username, "");
    EXPECT_EQ(PiShock.ClientId, "9");
    EXPECT_EQ(PiShock.ShockerId, "");

    // A maximum never set stays unset while its row is blank, so the list file does not change; once set,
    // blank is kept as no maximum.
    ReadSettingRows({{"Name", "Collar"}, {"Maximum intensity (%)", " "}}, PiShock);
    EXPECT_EQ(PiShock.MaxIntensity, std::nullopt);
    ReadSettingRows({{"Name", "Collar"}, {"Maximum intensity (%)", "30"}}, PiShock);
    EXPECT_EQ(PiShock.MaxIntensity, "30");
    ReadSettingRows({{"Name", "Collar"}, {"Maximum intensity (%)", ""}}, PiShock);
    EXPECT_EQ(PiShock.MaxIntensity, "");
}

TEST(ShockerSettingRows, ValidatesNamesWholeNumbersAndOpenShockAddresses) {
    const char* const GuidMessage = "Shocker GUID must be the shocker's id as OpenShock shows it, such as "
                                    "0b6a2f4e-3c1d-4e5f-8a9b-7c6d5e4f3a2b.";
    struct TCase {
        const char* Label;
        const char* Value;
        const char* Message; // empty when the value passes
    };
    const TCase Cases[] = {
        {"Name", "Collar", ""},
        {"Name", " \t\r\n", "Each shocker needs a name."},
        {"Name", "", "Each shocker needs a name."},
        {"User ID", "", "User ID must be a whole number."},
        {"Client ID", "12 ", "Client ID must be a whole number."},
        {"Shocker ID", "abc", "Shocker ID must be a whole number."},
        {"Shocker ID", "2147483648", "Shocker ID must be a whole number."},
        {"User ID", " -42", ""},
        {"Client ID", "$7F", ""},
        {"API key", "", ""},
        {"Username", " ", ""},
        {"user id", "abc", ""}, // labels compare exactly
        {"Maximum intensity (%)", "", ""},
        {"Maximum intensity (%)", "  ", ""},
        {"Maximum intensity (%)", "1", ""},
        {"Maximum intensity (%)", "100", ""},
        {"Maximum intensity (%)", "0",
         "The maximum intensity must be a whole number from 1 to 100, or blank for none."},
        {"Maximum intensity (%)", "101",
         "The maximum intensity must be a whole number from 1 to 100, or blank for none."},
        {"Maximum intensity (%)", "40%",
         "The maximum intensity must be a whole number from 1 to 100, or blank for none."},
        // An OpenShock shocker's id is a GUID; its server is blank (the public one) or an https address.
        {"Shocker GUID", " 0b6a2f4e-3c1d-4e5f-8a9b-7C6D5E4F3A2B\t", ""},
        {"Shocker GUID", "", GuidMessage},
        {"Shocker GUID", "0b6a2f4e3c1d4e5f8a9b7c6d5e4f3a2b", GuidMessage},
        {"Shocker GUID", "{0b6a2f4e-3c1d-4e5f-8a9b-7c6d5e4f3a2b}", GuidMessage},
        {"Server", "", ""},
        {"Server", " https://shock.example.org:8443/api ", ""},
        {"Server", "shock.example.org",
         "The OpenShock server address \"shock.example.org\" is not valid: it must be an absolute address "
         "that starts with https://, such as https://api.openshock.app."},
    };
    for (const TCase& Case : Cases) {
        std::string Message = "stale";
        EXPECT_EQ(ValidateSetting(Case.Label, Case.Value, Message), *Case.Message == '\0')
            << Case.Label << "=" << Case.Value;
        EXPECT_EQ(Message, Case.Message) << Case.Label << "=" << Case.Value;
    }
}

TEST(ShockerSettingRows, ReportsTheFirstInvalidRowOnly) {
    TPiShockShocker Shocker("{id}", " ");
    std::string Label, Message;
    ASSERT_TRUE(FindInvalidSetting(Shocker, Label, Message));
    EXPECT_EQ(Label, "Name");
    EXPECT_EQ(Message, "Each shocker needs a name.");

    Shocker.Name = "Collar";
    Shocker.UserId = "1";
    ASSERT_TRUE(FindInvalidSetting(Shocker, Label, Message));
    EXPECT_EQ(Label, "Client ID");

    Shocker.ClientId = "2";
    Shocker.ShockerId = "3";
    EXPECT_FALSE(FindInvalidSetting(Shocker, Label, Message));
    EXPECT_EQ(Label, "");
    EXPECT_EQ(Message, "");
}

} // namespace
