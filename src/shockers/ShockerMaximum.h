#pragma once

#include "shockers/Shockers.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// A shocker's own maximum intensity, which holds for everything sent to it - matches and test stimuli alike
// - after the limits and the ramp: a collar on the neck and a band on the arm do not share a safe
// maximum.

inline constexpr std::int32_t LeastMaxIntensity = 1;
inline constexpr std::int32_t MostMaxIntensity = 100;

// True, with Maximum set, when Text is a maximum as the list file and the configure dialog take it: blank
// for none, or a whole number from 1 to 100.
bool TryReadMaxIntensity(std::string_view Text, std::optional<std::int32_t>& Maximum);

// Shocker's maximum, none when it has none. Raises, naming the shocker, when it is neither blank nor a whole
// number from 1 to 100 (a list file edited by hand): then nothing may be sent.
std::optional<std::int32_t> ShockerMaximum(const TShocker& Shocker);
