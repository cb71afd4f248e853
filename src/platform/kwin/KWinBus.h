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
// Each copy of Nudgekit loads its script under a name of its own (KWinScriptName), so that two copies in one
// session never unload each other's.
} // namespace KWin

// The object that the script calls back; see TitleScript.js.
namespace TitleCallback {
inline constexpr const char* Path = "/org/nudgekit/WindowTitles";
inline constexpr const char* Interface = "org.nudgekit.WindowTitles";
} // namespace TitleCallback
