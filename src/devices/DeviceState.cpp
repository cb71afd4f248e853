#include "devices/DeviceState.h"

#include "platform/LocalTime.h"

#include <cstdio>

std::string CurrentTimeOfDay() {
    return FormatClockTime(std::chrono::system_clock::now());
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
