// The Windows side of reading and writing whole files, run under Wine: data folders deep in long paths and
// on network shares, and a failed replacement.
#include "platform/WholeFile.h"

#include "support/ErrorOf.h"
#include "support/TempDataFolder.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

class WholeFileWin32Test : public testing::Test {
protected:
    TTempDataFolder Folder;
};

TEST_F(WholeFileWin32Test, FoldersAndFilesBeyondTheClassicPathLimit) {
    std::string Path = Folder.Root().string();
    while (Path.size() < 400)
        Path += "\\a rather long folder name for the profile";
    Path += "\\Nudgekit\\shockers.dat";
    ASSERT_GT(Path.size(), static_cast<std::size_t>(MAX_PATH));

    WriteWholeFileAtomically(Path, "[a]\r\nName=Arm\r\n");
    EXPECT_EQ(ReadWholeFile(Path), "[a]\r\nName=Arm\r\n");
    WriteWholeFileAtomically(Path, "replaced");
    EXPECT_EQ(ReadWholeFile(Path), "replaced");
}

// Wine serves "\\server\share" from the prefix's dosdevices/unc/server/share, so a share can be made there;
// the folder code must not try to test or make "\\server" or the share itself.
TEST_F(WholeFileWin32Test, DataFolderOnANetworkShare) {
    const char* Prefix = std::getenv("WINEPREFIX");
    if (!GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") || !Prefix)
        GTEST_SKIP() << "Needs Wine with WINEPREFIX set, to stand in for a file server.";
    const fs::path Share =
        fs::path("Z:" + std::string(Prefix)) / "dosdevices" / "unc" / "nudgekit-server" / "share";
    fs::create_directories(Share);
    const std::string Path = "\\\\nudgekit-server\\share\\Users\\me\\AppData\\Nudgekit\\shockers.dat";

    WriteWholeFileAtomically(Path, "on the share");
    EXPECT_EQ(ReadWholeFile(Path), "on the share");
    EXPECT_TRUE(fs::exists(Share / "Users" / "me" / "AppData" / "Nudgekit" / "shockers.dat"));
    fs::remove_all(Share.parent_path());
}

TEST_F(WholeFileWin32Test, FailedReplacementKeepsTheOldFileAndLeavesNoTemporaryFile) {
    const fs::path Path = Folder.DataFile("shockers.dat");
    WriteWholeFileAtomically(Path.string(), "old content");
    {
        // Another program (a virus scanner, an editor) holds the file open without letting it be replaced.
        const HANDLE Held = CreateFileW(Path.wstring().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(Held, INVALID_HANDLE_VALUE);
        const std::string Error = ErrorOf([&] { WriteWholeFileAtomically(Path.string(), "new"); });
        CloseHandle(Held);
        EXPECT_EQ(Error.rfind("Unable to create file \"" + Path.string() + "\": ", 0), 0u) << Error;
        EXPECT_EQ(Error.find('\n'), std::string::npos) << Error;
    }
    EXPECT_EQ(ReadWholeFile(Path.string()), "old content");
    EXPECT_EQ(std::distance(fs::directory_iterator(Folder.DataFolder()), fs::directory_iterator()), 1);
}

} // namespace
