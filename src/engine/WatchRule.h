#pragma once

#include "devices/StimulusDevice.h"
#include "devices/StimulusType.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// One shocker a rule sends to.
struct TRuleTarget {
    std::shared_ptr<IStimulusDevice> Device;
    // As the shocker list names it, for the log when a rule has more than one.
    std::string ShockerName;
    // The shocker's own maximum intensity, which holds after everything else; none when it has none.
    std::optional<std::int32_t> Maximum;
};

// What to watch for and what to answer: a window's title coming to contain TitleSearchText sends Stimulus
// at Intensity (before the limits) to each target.
struct TWatchRule {
    std::string Name;
    // Not empty; trimmed by whoever asked for it.
    std::u16string TitleSearchText;
    TStimulusType Stimulus = stVibrate;
    std::int32_t Intensity = 70;
    // At least one.
    std::vector<TRuleTarget> Targets;
};
