#include "platform/kwin/KWinScript.h"
#include "support/EnvironmentVariable.h"
#include "support/TempDataFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace {

// Only a unique bus name may go into the script's text, where it sits between quotes.
TEST(KWinScript, TakesOnlyAUniqueBusName) {
    const std::string Script = KWinTitleScript(":1.42");
    EXPECT_NE(Script.find("var Service = \":1.42\";"), std::string::npos);
    EXPECT_EQ(Script.find("\"NUDGEKIT_BUS_NAME\""), std::string::npos);
    EXPECT_NE(Script.find("workspace.clientAdded"), std::string::npos);
    EXPECT_NE(Script.find("workspace.windowAdded"), std::string::npos);

    for (const char* Name : {"", ":", ":1", ":1.", ":.1", ":1..2", "1.42", ":1.a", "org.kde.KWin",
                             ":1.2\"); workspace.slotKillWindow(); (\"", ":1.2\n"}) {
        EXPECT_THROW(KWinTitleScript(Name), std::invalid_argument) << '"' << Name << '"';
    }
}

TEST(KWinScript, NamesCarryTheCopysBusName) {
    EXPECT_EQ(KWinScriptName(":1.42"), "nudgekit-window-titles-1.42");
    EXPECT_THROW(KWinScriptName("org.kde.KWin"), std::invalid_argument);
    EXPECT_THROW(TPrivateScriptFile("../x", "print(1);"), std::invalid_argument);
}

TEST(KWinScript, FileIsPrivateTellsItsCopyAndGoesAway) {
    const TTempDataFolder Scratch; // a runtime folder of the test's own
    const TEnvironmentVariable Runtime("XDG_RUNTIME_DIR", Scratch.Root().string());
    std::ofstream(Scratch.Root() / "nudgekit-kwin-1.9-notours.txt") << "";
    std::ofstream(Scratch.Root() / "nudgekit-kwin-x.9-Ab3dEf.js") << "";
    std::string Path;
    {
        const TPrivateScriptFile File(":1.42", "print(1);");
        Path = File.Path();
        const auto Found = FindKWinScriptFiles();
        ASSERT_EQ(Found.size(), 1u);
        EXPECT_EQ(Found[0].BusName, ":1.42");
        EXPECT_EQ(Found[0].Path, Path);
        struct stat Status {};
        ASSERT_EQ(stat(Path.c_str(), &Status), 0);
        EXPECT_EQ(Status.st_mode & 0777, 0600u);
        std::ostringstream Text;
        Text << std::ifstream(Path).rdbuf();
        EXPECT_EQ(Text.str(), "print(1);");
    }
    struct stat Status {};
    EXPECT_NE(stat(Path.c_str(), &Status), 0);
    EXPECT_TRUE(FindKWinScriptFiles().empty());
}

} // namespace
