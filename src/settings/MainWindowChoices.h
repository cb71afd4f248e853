#pragma once

#include "devices/StimulusType.h"

#include <cstdint>
#include <string>

class TSettings;

// The main window's four choices as the user left them, kept in section "MainWindow" of the settings.
// Plain data, so the window only copies it to and from its controls.
struct TMainWindowChoices {
    static constexpr std::int32_t MinIntensity = 1;
    static constexpr std::int32_t MaxIntensity = 100;

    // The selected shocker's Id; empty when none was selected.
    std::string ShockerId;
    TStimulusType StimulusType = stVibrate;
    std::int32_t Intensity = 70;
    std::string TitleSearchText = "Blocked by Cold Turkey";

    // What Settings holds, value by value: a missing value, or one that is no whole number in its range,
    // gives the default. Whether the shocker still exists is for the window to find out.
    static TMainWindowChoices ReadFrom(const TSettings& Settings);
    // Changes the document only; the settings store writes it.
    void WriteTo(TSettings& Settings) const;

    bool operator==(const TMainWindowChoices&) const = default;
};
