#include "platform/WholeFile.h"

#include "support/ErrorOf.h"
#ifndef _WIN32
#include "support/FileSizeLimit.h"
#endif
#include "support/TempDataFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace {

namespace fs = std::filesystem;

#ifndef _WIN32
std::vector<std::string> FolderEntries(const fs::path& Folder) {
    std::vector<std::string> Names;
    for (const auto& Entry : fs::directory_iterator(Folder))
        Names.push_back(Entry.path().filename().string());
    std::sort(Names.begin(), Names.end());
    return Names;
}

fs::perms PermissionsOf(const fs::path& Path) {
    return fs::status(Path).permissions() & fs::perms::all;
}
#endif

class WholeFileTest : public testing::Test {
protected:
    TTempDataFolder Folder;
};

#ifndef _WIN32 // POSIX permissions and file-size limits; Windows has WholeFileWin32Test
TEST_F(WholeFileTest, CreatesPrivateFoldersAndFile) {
    const fs::path Path = Folder.Root() / "a" / "b" / "file.dat";
    WriteWholeFileAtomically(Path.string(), "one");
    EXPECT_EQ(ReadWholeFile(Path.string()), "one");
    EXPECT_EQ(PermissionsOf(Folder.Root() / "a"), fs::perms::owner_all);
    EXPECT_EQ(PermissionsOf(Folder.Root() / "a" / "b"), fs::perms::owner_all);
    EXPECT_EQ(PermissionsOf(Path), fs::perms::owner_read | fs::perms::owner_write);

    // A file that others could read is replaced by a private one.
    fs::permissions(Path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                              fs::perms::others_read);
    WriteWholeFileAtomically(Path.string(), "");
    EXPECT_EQ(ReadWholeFile(Path.string()), "");
    EXPECT_EQ(PermissionsOf(Path), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(FolderEntries(Path.parent_path()), std::vector<std::string>{"file.dat"});
}

TEST_F(WholeFileTest, FailedWriteKeepsTheOldFileAndLeavesNoTemporaryFile) {
    const fs::path Path = Folder.DataFile("shockers.dat");
    WriteWholeFileAtomically(Path.string(), "old content");
    {
        TFileSizeLimit Limit(16);
        EXPECT_EQ(ErrorOf([&] { WriteWholeFileAtomically(Path.string(), std::string(100, 'n')); }),
                  "Unable to create file \"" + Path.string() + "\": File too large");
    }
    EXPECT_EQ(ReadWholeFile(Path.string()), "old content");
    EXPECT_EQ(FolderEntries(Folder.DataFolder()), std::vector<std::string>{"shockers.dat"});

    // The target is in the way as a folder: the rename fails and the temporary file goes again.
    const fs::path Blocked = Folder.DataFile("blocked");
    fs::create_directories(Blocked / "inside");
    EXPECT_EQ(ErrorOf([&] {
                  WriteWholeFileAtomically(Blocked.string(), "x");
              }).find("Unable to create file \"" + Blocked.string() + "\": "),
              0u);
    EXPECT_EQ(FolderEntries(Folder.DataFolder()), (std::vector<std::string>{"blocked", "shockers.dat"}));
}
#endif

TEST_F(WholeFileTest, FolderThatCannotBeCreatedIsNamedWithItsFinalSeparator) {
    std::ofstream(Folder.Root() / "plain") << "a file, not a folder";
    const std::string Path = (Folder.Root() / "plain" / "Nudgekit" / "shockers.dat").string();
    EXPECT_EQ(ErrorOf([&] { WriteWholeFileAtomically(Path, "x"); }),
              "Could not create directory \"" + (Folder.Root() / "plain" / "Nudgekit").string() +
                  static_cast<char>(fs::path::preferred_separator) + "\"");
}

TEST_F(WholeFileTest, ReadingTellsMissingFromUnreadable) {
    EXPECT_EQ(ReadWholeFile((Folder.Root() / "missing").string()), std::nullopt);
    std::ofstream(Folder.Root() / "plain") << "a file, not a folder";
    EXPECT_EQ(ReadWholeFile((Folder.Root() / "plain" / "below").string()), std::nullopt);

    const std::string Big = (Folder.Root() / "big").string();
    std::ofstream(Big) << std::string(11, 'x');
    EXPECT_EQ(ReadWholeFile(Big, 11), std::string(11, 'x'));
    EXPECT_EQ(ErrorOf([&] { ReadWholeFile(Big, 10); }),
              "Unable to open file \"" + Big + "\": File too large");
}

#ifndef _WIN32
TEST_F(WholeFileTest, OnlyRegularFilesAreReadAndNothingBlocks) {
    fs::create_directories(Folder.DataFolder());
    struct TCase {
        const char* Name;
        std::function<void(const fs::path&)> Make;
        std::string Reason;
    };
    const TCase Cases[] = {
        {"folder", [](const fs::path& Path) { fs::create_directory(Path); }, "Is a directory"},
        // Opening a FIFO for reading waits for a writer: before, the program hung at its start.
        {"fifo", [](const fs::path& Path) { ASSERT_EQ(::mkfifo(Path.c_str(), 0600), 0); },
         "It is not a regular file"},
        {"device", [](const fs::path& Path) { fs::create_symlink("/dev/zero", Path); },
         "It is not a regular file"},
        {"big",
         [](const fs::path& Path) {
             std::ofstream{Path}.close();
             fs::resize_file(Path, MaxWholeFileBytes + 1); // sparse: refused by its size, before reading
         },
         "File too large"},
    };
    for (const TCase& Case : Cases) {
        const fs::path Path = Folder.DataFile(Case.Name);
        Case.Make(Path);
        EXPECT_EQ(ErrorOf([&] { ReadWholeFile(Path.string()); }),
                  "Unable to open file \"" + Path.string() + "\": " + Case.Reason)
            << Case.Name;
    }
}

TEST_F(WholeFileTest, ASaveTightensTheFolderAndClearsLeftoversOfCrashedSaves) {
    fs::create_directories(Folder.DataFolder());
    fs::permissions(Folder.DataFolder(), fs::perms::owner_all | fs::perms::group_read |
                                             fs::perms::group_exec | fs::perms::others_read |
                                             fs::perms::others_exec);
    Folder.WriteDataFile(".shockers.dat.Ab12Cd", "a crashed save");
    Folder.WriteDataFile(".settings.dat.Ab12Cd", "another file's, left for its own save");
    Folder.WriteDataFile(".shockers.dat.longer-name", "not one of ours");

    WriteWholeFileAtomically(Folder.DataFile("shockers.dat").string(), "new");
    EXPECT_EQ(PermissionsOf(Folder.DataFolder()), fs::perms::owner_all);
    EXPECT_EQ(
        FolderEntries(Folder.DataFolder()),
        (std::vector<std::string>{".settings.dat.Ab12Cd", ".shockers.dat.longer-name", "shockers.dat"}));
}
#endif

} // namespace
