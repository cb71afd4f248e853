#pragma once

// The limits the user sets on stimuli sent because of a match. Zero (or 100 for the ceilings) is off, so a
// default-made value changes nothing.
struct TGuardRailOptions {
    // The least number of seconds between two stimuli sent because of a match.
    int CooldownSeconds = 0;
    // At most this many stimuli in any hour and in any 24 hours.
    int HourlyCap = 0;
    int DailyCap = 0;
    // Each stimulus within RampMinutes of the one before is RampStep points stronger, up to RampCeiling.
    bool Ramp = false;
    int RampMinutes = 0;
    int RampStep = 0;
    int RampCeiling = 100;
    // No stimulus from a match is stronger than this.
    int Ceiling = 100;

    bool RampOn() const { return Ramp && RampMinutes > 0 && RampStep > 0; }
    bool CapsOn() const { return HourlyCap > 0 || DailyCap > 0; }
    bool operator==(const TGuardRailOptions&) const = default;
};
