#include "platform/LocalTime.h"

#include <cstdio>

std::string FormatClockTime(std::chrono::system_clock::time_point Time) {
    const std::tm Local = ToLocalTime(Time);
    char Text[32]; // wide enough for any int in both fields, which is what the compiler checks
    std::snprintf(Text, sizeof Text, "%02d:%02d", Local.tm_hour, Local.tm_min);
    return Text;
}
