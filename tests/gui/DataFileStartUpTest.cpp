#include "support/qt/DialogTestHelpers.h"

#include "app/NudgekitWindow.h"
#include "gui/MainForm.h"
#include "gui/MessageBoxes.h"
#include "platform/WholeFile.h"
#include "support/TempDataFolder.h"

#include <QApplication>
#include <QCoreApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;

// A data file in a state that cannot be read, and how to tell afterwards that it was left alone.
struct TBadFile {
    const char* Name;
    std::function<void(const fs::path&)> Make;
};

std::string Utf16LE(std::string_view Text) {
    std::string Bytes = "\xFF\xFE";
    for (char C : Text)
        Bytes += std::string{C, '\0'};
    return Bytes;
}

void WriteBytes(const fs::path& Path, const std::string& Bytes) {
    std::ofstream(Path, std::ios::binary) << Bytes;
}

const TBadFile BadFiles[] = {
    {"Folder", [](const fs::path& Path) { fs::create_directories(Path / "inside"); }},
    {"Unreadable",
     [](const fs::path& Path) {
         WriteBytes(Path, "[a]\r\nType=Pavlok\r\nName=Mine\r\n");
         fs::permissions(Path, fs::perms::none);
     }},
    {"TooLarge",
     [](const fs::path& Path) {
         WriteBytes(Path, "[a]\r\nType=Pavlok\r\nName=Mine\r\n");
         fs::resize_file(Path, MaxWholeFileBytes + 1);
     }},
#ifndef _WIN32
    {"Fifo", [](const fs::path& Path) { ASSERT_EQ(::mkfifo(Path.c_str(), 0600), 0); }},
#endif
    {"GarbageBytes",
     [](const fs::path& Path) { WriteBytes(Path, "[a]\r\nType=Pavlok\r\nName=\xC0\xFF\x80\r\n"); }},
    {"TruncatedUtf16",
     [](const fs::path& Path) { WriteBytes(Path, Utf16LE("[a]\r\nType=Pavlok\r\nName=Mine\r\n") + "x"); }},
};

// What a file is, for comparing before and after: its kind and, for a regular file, its bytes.
std::string Snapshot(const fs::path& Path) {
    const fs::file_status Status = fs::symlink_status(Path);
    if (fs::is_directory(Status))
        return "folder";
    if (!fs::is_regular_file(Status))
        return "special file";
    std::ifstream In(Path, std::ios::binary);
    return "file: " + std::string(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
}

class DataFileStartUpTest : public testing::TestWithParam<std::tuple<const char*, TBadFile>> {};

TEST_P(DataFileStartUpTest, TheWindowComesUpTheErrorNamesTheFileAndTheFileIsKept) {
    const auto& [FileName, Bad] = GetParam();
#ifdef _WIN32
    // Permissions there are a read-only mark, which stops nobody reading; the other rows cover it.
    if (std::string(Bad.Name) == "Unreadable")
        GTEST_SKIP() << "no permission bit on Windows makes a file unreadable to its owner";
#else
    // Root reads a file whatever its permissions say; the folder and FIFO rows cover "cannot be read".
    if (std::string(Bad.Name) == "Unreadable" && ::geteuid() == 0)
        GTEST_SKIP() << "running as root, for whom no permission makes a file unreadable";
#endif
    TTempDataFolder Data;
    TMessageBoxScript Boxes;
    fs::create_directories(Data.DataFolder());
    if (std::string(FileName) != "settings.dat")
        Data.WriteDataFile("settings.dat", "[General]\r\nShowWelcomeMessage=0\r\n");
    const fs::path Path = Data.DataFile(FileName);
    Bad.Make(Path);
    const std::string Before = Snapshot(Path);

    {
        TNudgekitWindow Window;
        Window.show();
        QCoreApplication::processEvents();
        EXPECT_TRUE(Window.isVisible());
        ASSERT_EQ(Boxes.Shown.size(), 1u);
        EXPECT_EQ(Boxes.Shown[0].Kind, mbError);
        EXPECT_TRUE(Boxes.Shown[0].Text.startsWith(
            QString::fromStdString("Unable to open file \"" + Path.string() + "\": ")))
            << Boxes.Shown[0].Text.toStdString();

        // The configure dialog, if it opens at all, is closed again as the user would.
        QTimer::singleShot(0, [] {
            if (auto* Dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                Dialog->close();
        });
        QTest::mouseClick(Find<QPushButton>(&Window, "ConfigureShockersButton"), Qt::LeftButton);
    }
    EXPECT_EQ(Snapshot(Path), Before);
    if (Bad.Name == std::string("Unreadable"))
        fs::permissions(Path, fs::perms::owner_read | fs::perms::owner_write);
}

INSTANTIATE_TEST_SUITE_P(BothDataFiles, DataFileStartUpTest,
                         testing::Combine(testing::Values("shockers.dat", "settings.dat"),
                                          testing::ValuesIn(BadFiles)),
                         [](const auto& Info) {
                             return std::string(std::get<0>(Info.param)) == "shockers.dat"
                                        ? std::string("Shockers") + std::get<1>(Info.param).Name
                                        : std::string("Settings") + std::get<1>(Info.param).Name;
                         });

} // namespace
