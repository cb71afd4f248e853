#pragma once

// The names that Nudgekit and KWin use on the session bus.
namespace BusDaemon {
inline constexpr const char* Name = "org.freedesktop.DBus";
inline constexpr const char* Path = "/org/freedesktop/DBus";
inline constexpr const char* Interface = "org.freedesktop.DBus";
} // namespace BusDaemon

namespace KWin {
inline constexpr const char* Name = "org.kde.KWin";
inline constexpr const char* ScriptingPath = "/Scripting";
inline constexpr const char* ScriptingInterface = "org.kde.kwin.Scripting";
inline constexpr const char* ScriptInterface = "org.kde.kwin.Script";
// Loading a name that is already loaded fails, so one fixed name lets a new start unload what a crashed
// run may have left behind.
inline constexpr const char* ScriptName = "nudgekit-window-titles";
} // namespace KWin

// The object that the script calls back; see TitleScript.js.
namespace TitleCallback {
inline constexpr const char* Path = "/org/nudgekit/WindowTitles";
inline constexpr const char* Interface = "org.nudgekit.WindowTitles";
} // namespace TitleCallback
