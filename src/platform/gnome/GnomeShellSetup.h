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

// The user's own extensions folder: $XDG_DATA_HOME/gnome-shell/extensions, or ~/.local/share/...
std::filesystem::path UserGnomeExtensionsFolder();

enum TGnomeSetUpOutcome {
    soEnabled,       // the extension runs now
    soNeedsNewLogin, // installed; GNOME sees it after the user logs out and in once
    soNotEnabled,    // GNOME refused to turn it on
    soNoFiles        // the extension's files are not with the program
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
