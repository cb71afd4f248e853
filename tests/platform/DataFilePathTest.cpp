#include "platform/DataFilePath.h"

#include "support/TempDataFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace {

struct TJoinCase {
    std::initializer_list<std::string_view> Parts;
    char Separator;
    std::string Joined;
};

TEST(DataFilePathTest, JoinPathParts) {
    const TJoinCase Cases[] = {
        {{"C:\\Users\\me\\AppData\\Roaming", "Nudgekit", "shockers.dat"},
         '\\',
         "C:\\Users\\me\\AppData\\Roaming\\Nudgekit\\shockers.dat"},
        {{"C:\\Roaming\\", "Nudgekit", "settings.dat"}, '\\', "C:\\Roaming\\Nudgekit\\settings.dat"},
        {{"C:/Roaming/", "\\Nudgekit", "/a.dat"}, '\\', "C:/Roaming/Nudgekit\\a.dat"},
        {{"", "Nudgekit", "shockers.dat"}, '\\', "\\Nudgekit\\shockers.dat"},
        {{"\\", "\\\\Nudgekit"}, '\\', "\\\\Nudgekit"}, // only one leading separator is dropped
        {{"/home/me/.config", "Nudgekit", "shockers.dat"}, '/', "/home/me/.config/Nudgekit/shockers.dat"},
        {{"/home/me/.config/", "/Nudgekit", "shockers.dat"}, '/', "/home/me/.config/Nudgekit/shockers.dat"},
        {{"", "Nudgekit", "settings.dat"}, '/', "/Nudgekit/settings.dat"},
        {{"only"}, '/', "only"},
    };
    for (const auto& Case : Cases)
        EXPECT_EQ(JoinPathParts(Case.Parts, Case.Separator), Case.Joined);
}

#ifndef _WIN32
TEST(DataFilePathTest, FollowsTheEnvironmentOnEveryCall) {
    TTempDataFolder Folder; // restores the variables it sets; HOME is restored here
    const char* OldHome = std::getenv("HOME");
    const std::string SavedHome = OldHome ? OldHome : "";

    setenv("XDG_CONFIG_HOME", "/xdg/", 1);
    EXPECT_EQ(GetDataFilePath("shockers.dat"), "/xdg/Nudgekit/shockers.dat");
    EXPECT_EQ(GetDataFolderPath(), "/xdg/Nudgekit");

    unsetenv("XDG_CONFIG_HOME");
    setenv("HOME", "/home/me", 1);
    EXPECT_EQ(GetDataFilePath("settings.dat"), "/home/me/.config/Nudgekit/settings.dat");

    setenv("XDG_CONFIG_HOME", "", 1); // empty counts as unset
    EXPECT_EQ(GetDataFilePath("settings.dat"), "/home/me/.config/Nudgekit/settings.dat");
    setenv("XDG_CONFIG_HOME", "relative/xdg", 1); // the XDG rules say to ignore a relative one
    EXPECT_EQ(GetDataFilePath("settings.dat"), "/home/me/.config/Nudgekit/settings.dat");

    // No home: a clear error rather than a folder at the root.
    for (const char* Home : {"", static_cast<const char*>(nullptr)}) {
        if (Home)
            setenv("HOME", Home, 1);
        else
            unsetenv("HOME");
        EXPECT_THROW(GetDataFilePath("settings.dat"), std::runtime_error);
    }
    setenv("XDG_CONFIG_HOME", "/xdg", 1); // not needed when XDG_CONFIG_HOME is good
    EXPECT_EQ(GetDataFolderPath(), "/xdg/Nudgekit");

    if (OldHome)
        setenv("HOME", SavedHome.c_str(), 1);
}
#else
TEST(DataFilePathTest, LivesInTheRoamingApplicationData) {
    TTempDataFolder Folder; // restores APPDATA
    // The wide environment, so a profile name outside the ANSI code page comes through as UTF-8.
    _wputenv_s(L"APPDATA", L"C:\\Users\\Zo\u00EB\\AppData\\Roaming");
    EXPECT_EQ(GetDataFilePath("shockers.dat"),
              "C:\\Users\\Zo\xC3\xAB\\AppData\\Roaming\\Nudgekit\\shockers.dat");
    EXPECT_EQ(GetDataFolderPath(), "C:\\Users\\Zo\xC3\xAB\\AppData\\Roaming\\Nudgekit");
}
#endif

} // namespace
