#pragma once

#include "settings/GuardRailOptions.h"

#include <array>
#include <stdexcept>
#include <string_view>

// The limits as the settings file keeps them, in section "GuardRails", and the range each may take: one
// table for the reader of the file and for the Options dialog's fields, so both hold the same bounds. A
// limit's default, which a missing key gives, is its value in a default-made TGuardRailOptions: off.
inline constexpr std::string_view GuardRailsSection = "GuardRails";

struct TGuardRailKey {
    std::string_view Key;
    int TGuardRailOptions::*Member;
    int Least;
    int Most;
};

inline constexpr std::array<TGuardRailKey, 7> GuardRailKeys{{
    {"Cooldown", &TGuardRailOptions::CooldownSeconds, 0, 7 * 24 * 3600},
    {"HourlyCap", &TGuardRailOptions::HourlyCap, 0, 1000000},
    {"DailyCap", &TGuardRailOptions::DailyCap, 0, 1000000},
    {"RampMinutes", &TGuardRailOptions::RampMinutes, 0, 24 * 60},
    {"RampStep", &TGuardRailOptions::RampStep, 0, 100},
    {"RampCeiling", &TGuardRailOptions::RampCeiling, 1, 100},
    {"Ceiling", &TGuardRailOptions::Ceiling, 1, 100},
}};

// The ramp's switch, kept as 0 or 1.
inline constexpr std::string_view GuardRailRampKey = "Ramp";

// The entry of the table for Member.
constexpr const TGuardRailKey& GuardRailKeyOf(int TGuardRailOptions::*Member) {
    for (const TGuardRailKey& Key : GuardRailKeys)
        if (Key.Member == Member)
            return Key;
    throw std::invalid_argument("not a limit of the guard rails' table");
}
