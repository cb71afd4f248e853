#include "gui/LogLine.h"

#include "platform/LocalTime.h"

#include <cstdio>

std::string FormatLogLine(std::chrono::system_clock::time_point Time, std::string_view Message) {
    const std::tm Local = ToLocalTime(Time);
    char Stamp[80]; // wide enough for any int in every field, which is what the compiler checks
    std::snprintf(Stamp, sizeof Stamp, "[%04d-%02d-%02d %02d:%02d:%02d] ", Local.tm_year + 1900,
                  Local.tm_mon + 1, Local.tm_mday, Local.tm_hour, Local.tm_min, Local.tm_sec);
    std::string Line(Stamp);
    Line += Message;
    return Line;
}
