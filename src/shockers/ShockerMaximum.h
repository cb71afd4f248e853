#pragma once

#include "shockers/Shockers.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// A shocker's own maximum intensity, which holds for everything sent to it - matches and test stimuli alike
// - after the guard rails and the ramp: a collar on the neck and a band on the arm do not share a safe
// maximum.

inline constexpr std::int32_t LeastMaxIntensity = 1;
inline constexpr std::int32_t MostMaxIntensity = 100;

// True, with Maximum set, when Text is a maximum as the list file and the configure dialog take it: blank
// for none, or a whole number from 1 to 100.
bool TryReadMaxIntensity(std::string_view Text, std::optional<std::int32_t>& Maximum);

// The intensity a stimulus is sent at, and what the end of its log line says about it.
struct TStimulusIntensity {
    std::int32_t Intensity = 0;
    // " (chosen 70, held to this shocker's maximum of 40)"; empty when the intensity is the chosen one.
    std::string Note;
};

// Shocker's maximum, none when it has none. Raises, naming the shocker, when it is neither blank nor a whole
// number from 1 to 100 (a list file edited by hand): then nothing may be sent.
std::optional<std::int32_t> ShockerMaximum(const TShocker& Shocker);

// Decided held to Maximum (see below); for whoever read the maximum before.
TStimulusIntensity HoldToMaximum(std::optional<std::int32_t> Maximum, std::int32_t Chosen,
                                 const TStimulusIntensity& Decided, bool RampedUp);

// The stimulus for Shocker held to its maximum. Chosen is the user's choice; Decided is what the guard rails
// made of it with their note, and RampedUp whether their ramp raised it. When the maximum holds the
// stimulus down, its note replaces the guard rails' ceiling: that is no longer what sets the intensity
// (" (ramped up from 30, held to this shocker's maximum of 40)").
// Raises, naming the shocker, when its maximum is neither blank nor a whole number from 1 to 100 (a list
// file edited by hand): then nothing may be sent.
TStimulusIntensity HoldToShockerMaximum(const TShocker& Shocker, std::int32_t Chosen,
                                        const TStimulusIntensity& Decided, bool RampedUp);
// The same for a test stimulus, which the guard rails leave alone.
TStimulusIntensity HoldToShockerMaximum(const TShocker& Shocker, std::int32_t Chosen);
