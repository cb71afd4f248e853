#pragma once

#include "devices/StimulusDevice.h"

#include <array>
#include <cstdint>
#include <string_view>

// The order is the order of the main window's stimulus combo box: vibration first, the default.
enum TStimulusType { stVibrate = 0, stZap = 1, stBeep = 2 };

inline constexpr std::array<std::string_view, 3> StimulusTypeNames{"Vibrate", "Zap", "Beep"};

// Calls the operation of Device that StimulusType selects.
void SendStimulus(IStimulusDevice& Device, TStimulusType StimulusType, std::int32_t Intensity);
