#pragma once

// The names of the freedesktop notification service on the session bus.
namespace NotificationsBus {
inline constexpr const char* Name = "org.freedesktop.Notifications";
inline constexpr const char* Path = "/org/freedesktop/Notifications";
inline constexpr const char* Interface = "org.freedesktop.Notifications";
} // namespace NotificationsBus
