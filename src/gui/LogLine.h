#pragma once

#include <chrono>
#include <string>
#include <string_view>

// "[yyyy-mm-dd hh:nn:ss] Message", with Time in local time. Plain C++, so a worker can stamp its line
// itself at the moment it asks for it.
std::string FormatLogLine(std::chrono::system_clock::time_point Time, std::string_view Message);
