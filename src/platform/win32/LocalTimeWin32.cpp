#include "platform/LocalTime.h"

std::tm ToLocalTime(std::chrono::system_clock::time_point Time) {
    const std::time_t Seconds = std::chrono::system_clock::to_time_t(Time);
    std::tm Local{};
    localtime_s(&Local, &Seconds);
    return Local;
}
