#pragma once

#include <string>

// What the log and the status bar say about GNOME's windows: the one place these sentences are written.
namespace GnomeShellTexts {

inline constexpr const char* SourceName = "Wayland (GNOME)";
inline constexpr const char* SetUpAction = "Set up GNOME support...";

// The extension's state when watching starts.
inline constexpr const char* ExtensionMissing =
    "Windows of GNOME programs cannot be seen: Nudgekit's GNOME Shell extension is not installed. Choose "
    "\"Set up GNOME support...\" to install it.";
inline constexpr const char* ExtensionDisabled =
    "Windows of GNOME programs cannot be seen: Nudgekit's GNOME Shell extension is turned off. Choose "
    "\"Set up GNOME support...\" to turn it on.";
inline constexpr const char* ExtensionTooOld =
    "Windows of GNOME programs cannot be seen: Nudgekit's GNOME Shell extension is too old for this Nudgekit "
    "or this GNOME. Choose \"Set up GNOME support...\" to update it.";
inline constexpr const char* ExtensionFailed = "Windows of GNOME programs cannot be seen: GNOME could not "
                                               "start Nudgekit's GNOME Shell extension. Choose "
                                               "\"Set up GNOME support...\" to install it again.";

// While watching.
inline constexpr const char* WindowsLost =
    "Windows of GNOME programs can no longer be seen: Nudgekit's GNOME Shell extension stopped (GNOME "
    "restarted, or the extension was turned off). Watching goes on when it is back.";
inline constexpr const char* WindowsBack = "Windows of GNOME programs can be seen again.";
inline constexpr const char* NoSessionBus =
    "Windows of GNOME programs cannot be seen: the session bus cannot be reached.";

// The set-up action's outcomes.
inline constexpr const char* SetUpEnabled = "GNOME support is set up: Nudgekit can see your windows now.";
inline constexpr const char* SetUpNeedsNewLogin =
    "Nudgekit's GNOME Shell extension is installed. GNOME only sees a newly installed extension after you "
    "log out and log in again once; then choose \"Set up GNOME support...\" once more to turn it on.";
inline constexpr const char* SetUpNotEnabled =
    "GNOME did not turn on Nudgekit's GNOME Shell extension. Check that extensions are allowed in GNOME's "
    "Extensions app, then choose \"Set up GNOME support...\" again.";
inline std::string SetUpGnomeTooNew(int ShellMajor, int NewestSupported) {
    return "GNOME " + std::to_string(ShellMajor) +
           " is not supported yet: Nudgekit's GNOME Shell extension is "
           "written for GNOME " +
           std::to_string(NewestSupported) +
           " at the latest, and this GNOME would "
           "turn it off. Look for a newer version of Nudgekit.";
}
inline constexpr const char* SetUpNoCopy =
    "Nudgekit's GNOME Shell extension cannot be installed: its files are not next to the program. Reinstall "
    "Nudgekit.";

} // namespace GnomeShellTexts
