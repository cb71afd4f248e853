// Where the set-up action finds the extension's files for a GNOME version (an installed program's share
// folder or a build tree, in the form that GNOME version runs), and where and whether it installs them.
#include "platform/gnome/GnomeShellBus.h"
#include "platform/gnome/GnomeShellSetup.h"
#include "platform/gnome/GnomeShellTexts.h"
#include "support/EnvironmentVariable.h"
#include "support/TempDataFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>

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

// The shell refuses an extension whose metadata does not name its version, so each version the set-up
// installs for must be named, or the user is asked to log out again and again.
TEST(GnomeExtensionBuilt, NamesEveryVersionItIsInstalledFor) {
    for (const int Major : {43, 44, 45, 46, 47, 48, 49, 50}) {
        const auto Files = FindGnomeExtensionFiles(NUDGEKIT_BINARY_DIR, Major);
        ASSERT_FALSE(Files.empty()) << Major;
        const auto Versions = GnomeExtensionShellVersions(Files);
        EXPECT_NE(std::find(Versions.begin(), Versions.end(), Major), Versions.end()) << "GNOME " << Major;
    }
}

TEST(GnomeExtensionInstall, CopiesForANamedVersionAndRefusesANewerGnome) {
    const TTempDataFolder Scratch;
    const TEnvironmentVariable DataHome("XDG_DATA_HOME", Scratch.Root().string());
    const auto Installed = Scratch.Root() / "gnome-shell" / "extensions" / GnomeShellBus::ExtensionUuid;

    const auto TooNew = InstallGnomeExtension(NUDGEKIT_BINARY_DIR, 99);
    EXPECT_EQ(TooNew.Outcome, soGnomeTooNew);
    EXPECT_EQ(TooNew.Sentence,
              "GNOME 99 is not supported yet: Nudgekit's GNOME Shell extension is written for "
              "GNOME 50 at the latest, and this GNOME would turn it off. Look for a newer "
              "version of Nudgekit.");
    EXPECT_FALSE(std::filesystem::exists(Installed));

    const auto Newest = InstallGnomeExtension(NUDGEKIT_BINARY_DIR, 50);
    EXPECT_EQ(Newest.Outcome, soNeedsNewLogin);
    EXPECT_EQ(Newest.Sentence, GnomeShellTexts::SetUpNeedsNewLogin);
    for (const char* File : {"metadata.json", "extension.js", "windowTitles.js"})
        EXPECT_TRUE(std::filesystem::is_regular_file(Installed / File)) << File;

    const auto NoFiles = InstallGnomeExtension(Scratch.Root(), 50);
    EXPECT_EQ(NoFiles.Outcome, soNoFiles);
}

struct TDataHomeCase {
    std::optional<std::string> DataHome;
    std::optional<std::string> Home;
    const char* Folder; // "" when there is none
};

// The XDG rules, as for the data folder: an empty or relative XDG_DATA_HOME is ignored, and without a home
// there is no folder at all rather than one below the working folder.
TEST(GnomeExtensionInstall, FollowsTheXdgRulesForTheUsersExtensionsFolder) {
    const TDataHomeCase Cases[] = {
        {"/xdg/data", "/home/me", "/xdg/data/gnome-shell/extensions"},
        {std::nullopt, "/home/me", "/home/me/.local/share/gnome-shell/extensions"},
        {"", "/home/me/", "/home/me/.local/share/gnome-shell/extensions"},
        {"relative/data", "/home/me", "/home/me/.local/share/gnome-shell/extensions"},
        {"/xdg/data", std::nullopt, "/xdg/data/gnome-shell/extensions"},
        {"relative/data", std::nullopt, ""},
        {std::nullopt, "", ""},
    };
    for (const auto& Case : Cases) {
        const TEnvironmentVariable DataHome("XDG_DATA_HOME", Case.DataHome);
        const TEnvironmentVariable Home("HOME", Case.Home);
        const auto Name = Case.DataHome.value_or("(unset)") + ", HOME " + Case.Home.value_or("(unset)");
        if (*Case.Folder)
            EXPECT_EQ(UserGnomeExtensionsFolder(), std::filesystem::path(Case.Folder)) << Name;
        else
            EXPECT_THROW(UserGnomeExtensionsFolder(), std::runtime_error) << Name;
    }
}

} // namespace
