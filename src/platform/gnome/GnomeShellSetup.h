#pragma once

#include <filesystem>
#include <string>
#include <vector>

// What the session's GNOME Shell says about Nudgekit's extension, and the one set-up step the user can ask
// for: install the extension if needed and turn it on. Nudgekit never changes another extension's state.

enum TGnomeExtensionState {
    gsNoGnomeShell, // the session bus has no GNOME Shell
    gsMissing,      // the shell does not know the extension
    gsDisabled,     // known, turned off
    gsTooOld,       // its version is older than this Nudgekit needs, or it was not written for this GNOME
    gsFailed,       // GNOME could not start it
    gsActive
};

struct TGnomeShellProbe {
    TGnomeExtensionState State = gsNoGnomeShell;
    int ShellMajorVersion = 0; // 43 for "43.9"; 0 without a shell
};

// Asks the session bus. Never throws: a bus that cannot be reached reads as no GNOME Shell.
TGnomeShellProbe ProbeGnomeShell();

// The log's sentence for State, or "" when there is nothing to say (active, or not GNOME).
std::string GnomeExtensionStateText(TGnomeExtensionState State);

// The folder of the extension's form that a shell of ShellMajor runs ("window-titles@nudgekit"), the first
// of: the program's installed share folder (ProgramFolder/../share/nudgekit/gnome-shell/...), or a build
// tree's (ProgramFolder, or up to two folders above it, holding gnome-shell/<form>/). Empty when none is
// there.
std::filesystem::path FindGnomeExtensionFiles(const std::filesystem::path& ProgramFolder, int ShellMajor);

// The GNOME versions (their major numbers) that the extension in Files (a folder FindGnomeExtensionFiles
// gave) names in its metadata's "shell-version"; empty when the metadata cannot be read.
std::vector<int> GnomeExtensionShellVersions(const std::filesystem::path& Files);

// The user's own extensions folder: $XDG_DATA_HOME/gnome-shell/extensions when that is an absolute path,
// else ~/.local/share/gnome-shell/extensions. Throws std::runtime_error with a finished sentence when HOME
// is needed and not set.
std::filesystem::path UserGnomeExtensionsFolder();

enum TGnomeSetUpOutcome {
    soEnabled,       // the extension runs now
    soNeedsNewLogin, // installed; GNOME sees it after the user logs out and in once
    soNotEnabled,    // GNOME refused to turn it on
    soNoFiles,       // the extension's files are not with the program
    soGnomeTooNew    // this GNOME is newer than every version the extension was written for
};

struct TGnomeSetUpResult {
    TGnomeSetUpOutcome Outcome = soNotEnabled;
    std::string Sentence; // for the log and the status bar
};

// The "Set up GNOME support..." action: copies the extension into the user's extensions folder when the shell
// does not know it or knows only an old or broken copy, and turns it on (EnableExtension) when the shell
// knows it. Blocks for at most a few seconds of bus calls; run it off the GUI thread. Throws
// std::runtime_error with a finished sentence when the copy fails.
TGnomeSetUpResult SetUpGnomeSupport(const std::filesystem::path& ProgramFolder);

// The copying part of SetUpGnomeSupport, for a shell of ShellMajor that does not run the extension yet:
// nothing is copied for a GNOME newer than every version the extension names, since that shell would refuse
// the copy as out of date and the user would be asked to log out again and again.
TGnomeSetUpResult InstallGnomeExtension(const std::filesystem::path& ProgramFolder, int ShellMajor);
