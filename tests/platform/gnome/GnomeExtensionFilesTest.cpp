// Where the set-up action finds the extension's files for a GNOME version: an installed program's share
// folder or a build tree, in the form that GNOME version runs.
#include "platform/gnome/GnomeShellSetup.h"
#include "support/TempDataFolder.h"

#include <gtest/gtest.h>

#include <fstream>

namespace fs = std::filesystem;

namespace {

struct TLayout {
    const char* Name;
    const char* ProgramFolder;  // below the scratch root
    const char* ExtensionsRoot; // folder holding legacy/ and modules/
};

class GnomeExtensionFiles : public testing::TestWithParam<TLayout> {};

TEST_P(GnomeExtensionFiles, AreFoundInTheFormOfTheRunningGnome) {
    const TTempDataFolder Scratch;
    const auto& Layout = GetParam();
    for (const char* Form : {"legacy", "modules"}) {
        const auto Folder = Scratch.Root() / Layout.ExtensionsRoot / Form / "window-titles@nudgekit";
        fs::create_directories(Folder);
        std::ofstream(Folder / "metadata.json") << "{}";
    }
    const auto Program = Scratch.Root() / Layout.ProgramFolder;
    fs::create_directories(Program);
    const auto Expected = [&](const char* Form) {
        return (Scratch.Root() / Layout.ExtensionsRoot / Form / "window-titles@nudgekit").lexically_normal();
    };
    EXPECT_EQ(FindGnomeExtensionFiles(Program, 43), Expected("legacy"));
    EXPECT_EQ(FindGnomeExtensionFiles(Program, 44), Expected("legacy"));
    EXPECT_EQ(FindGnomeExtensionFiles(Program, 45), Expected("modules"));
    EXPECT_EQ(FindGnomeExtensionFiles(Program, 49), Expected("modules"));
}

INSTANTIATE_TEST_SUITE_P(Layouts, GnomeExtensionFiles,
                         testing::Values(TLayout{"Installed", "usr/bin", "usr/share/nudgekit/gnome-shell"},
                                         TLayout{"BuildTree", "build/src/app", "build/gnome-shell"},
                                         TLayout{"BesideTheProgram", "build", "build/gnome-shell"}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST(GnomeExtensionFilesMissing, GiveAnEmptyPath) {
    const TTempDataFolder Scratch;
    fs::create_directories(Scratch.Root() / "usr/bin");
    EXPECT_EQ(FindGnomeExtensionFiles(Scratch.Root() / "usr/bin", 43), fs::path());
}

} // namespace
