#pragma once

#include <functional>

class QSystemTrayIcon;

// Clicks TrayIcon for real (xdotool) where the notification area put it, until Done() holds; the icon is
// embedded a moment after it is shown and may move then, so each try clicks where it is now. False when
// Done() still does not hold after a few seconds or xdotool could not click.
bool ClickTrayIconUntil(const QSystemTrayIcon& TrayIcon, const std::function<bool()>& Done);
