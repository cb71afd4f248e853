#pragma once

#include "devices/StimulusType.h"

#include <cstdint>
#include <string_view>

// "Warn before a zap", section "WarnFirst" of the settings: a match that would send a zap first sends this
// warning and waits; the zap follows only if a watched window still shows the text. Off unless Enabled.
struct TWarnFirstOptions {
    bool Enabled = false;
    // Vibrate or Beep.
    TStimulusType Stimulus = stVibrate;
    std::int32_t Intensity = 50;
    std::int32_t Seconds = 5;

    bool operator==(const TWarnFirstOptions&) const = default;
};

// The section, its keys and their ranges: one table for the settings file and the Options dialog.
inline constexpr std::string_view WarnFirstSection = "WarnFirst";
inline constexpr std::string_view WarnFirstEnabledKey = "Enabled";
inline constexpr std::string_view WarnFirstStimulusKey = "Stimulus";
inline constexpr std::string_view WarnFirstIntensityKey = "Intensity";
inline constexpr std::string_view WarnFirstSecondsKey = "Seconds";
inline constexpr std::int32_t LeastWarnFirstIntensity = 1;
inline constexpr std::int32_t MostWarnFirstIntensity = 100;
inline constexpr std::int32_t LeastWarnFirstSeconds = 1;
inline constexpr std::int32_t MostWarnFirstSeconds = 30;

// The stimuli a warning may be: a zap would defeat its purpose.
constexpr bool IsWarningStimulus(TStimulusType Stimulus) {
    return Stimulus == stVibrate || Stimulus == stBeep;
}
