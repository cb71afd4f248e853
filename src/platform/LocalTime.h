#pragma once

#include <chrono>
#include <ctime>
#include <string>

// Time as the user's clock on the wall shows it. The conversion is the platform's own
// (LocalTimePosix.cpp, LocalTimeWin32.cpp); both are safe to call from any thread.
std::tm ToLocalTime(std::chrono::system_clock::time_point Time);

// "14:32": hours and minutes in local time, as messages name a time of today.
std::string FormatClockTime(std::chrono::system_clock::time_point Time);
