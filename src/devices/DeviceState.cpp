#include "devices/DeviceState.h"

#include <cstdio>
#include <ctime>

std::string LocalTimeOfDay(std::chrono::system_clock::time_point Time) {
    const std::time_t Seconds = std::chrono::system_clock::to_time_t(Time);
    std::tm Local{};
#ifdef _WIN32
    if (localtime_s(&Local, &Seconds) != 0)
        return "--:--";
#else
    if (!localtime_r(&Seconds, &Local))
        return "--:--";
#endif
    char Text[32];
    std::snprintf(Text, sizeof Text, "%02d:%02d", Local.tm_hour, Local.tm_min);
    return Text;
}

std::string CurrentTimeOfDay() {
    return LocalTimeOfDay(std::chrono::system_clock::now());
}

std::string SecondsText(std::chrono::milliseconds Wait) {
    const auto Milliseconds = Wait.count() < 0 ? 0 : Wait.count();
    std::string Text = std::to_string(Milliseconds / 1000);
    if (const auto Fraction = Milliseconds % 1000; Fraction != 0) {
        char Digits[16];
        std::snprintf(Digits, sizeof Digits, "%03d", static_cast<int>(Fraction));
        std::string Decimals = Digits;
        Decimals.erase(Decimals.find_last_not_of('0') + 1);
        Text += "." + Decimals;
    }
    return Text + " s";
}
