#include "app/LogLine.h"

#include <cstdio>
#include <ctime>

std::string FormatLogLine(std::chrono::system_clock::time_point Time, std::string_view Message) {
    const std::time_t Seconds = std::chrono::system_clock::to_time_t(Time);
    std::tm Local{};
#ifdef _WIN32
    localtime_s(&Local, &Seconds);
#else
    localtime_r(&Seconds, &Local);
#endif
    char Stamp[80]; // wide enough for any int in every field, which is what the compiler checks
    std::snprintf(Stamp, sizeof Stamp, "[%04d-%02d-%02d %02d:%02d:%02d] ", Local.tm_year + 1900,
                  Local.tm_mon + 1, Local.tm_mday, Local.tm_hour, Local.tm_min, Local.tm_sec);
    std::string Line(Stamp);
    Line += Message;
    return Line;
}
