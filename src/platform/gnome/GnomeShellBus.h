#pragma once

#include <cstdint>

// The names under which Nudgekit's own GNOME Shell extension (resources/gnome-shell) exports the titles of
// the shell's windows on the session bus. The extension and these constants change together.
namespace GnomeShellBus {

inline constexpr const char* ExtensionUuid = "window-titles@nudgekit";
inline constexpr const char* BusName = "io.github.nudgekit.WindowTitles";
inline constexpr const char* ObjectPath = "/io/github/nudgekit/WindowTitles";
inline constexpr const char* Interface = "io.github.nudgekit.WindowTitles";
// The extension's Version property (and its metadata's "version") must be at least this.
inline constexpr std::uint32_t RequiredVersion = 2;

} // namespace GnomeShellBus
