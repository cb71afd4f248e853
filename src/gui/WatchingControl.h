#pragma once

#include "devices/StimulusType.h"
#include "engine/EngineEvent.h"
#include "settings/GuardRailOptions.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class TRuleSchedules;

// The main window's own rule, as its controls give it.
struct TWindowRule {
    // In the shocker list; -1 when none is selected.
    int ShockerIndex = -1;
    TStimulusType Stimulus = stVibrate;
    std::int32_t Intensity = 0;
    // Without the blanks at either end.
    std::u16string TitleSearchText;
};

// What the main window asks of watching: the program's composition answers it. Every call on the GUI
// thread.
class IWatchingControl {
public:
    virtual ~IWatchingControl() = default;

    // Starts watching with the window's rule, the rules kept in the settings and the limits; raises with a
    // finished sentence, changing nothing, when it cannot. Tell hears the engine's events on any thread;
    // OfferSetUp, on the engine's thread, the step the desktop needs before every window can be seen.
    virtual void Start(const TWindowRule& Rule, TEngineSubscriber Tell,
                       std::function<void(const std::string& Action)> OfferSetUp) = 0;
    // Joins every thread of watching: the stimuli under way are given up. Nothing is told after it.
    virtual void Stop() = 0;
    virtual bool Running() const = 0;
    virtual void TogglePause() = 0;

    // The engine counted its stimuli: they are kept for the next run, and on disk when the limits need them.
    virtual void SendsCounted(const std::vector<std::int64_t>& Sends,
                              std::optional<std::int64_t> LastSend) = 0;
    // The Options dialog changed the limits from Shown to Edited (both already in the settings document).
    virtual void LimitsEdited(const TGuardRailOptions& Edited, const TGuardRailOptions& Shown) = 0;

    // The schedules of the rules while watching with more than the window's rule alone, else null.
    virtual std::shared_ptr<TRuleSchedules> Schedules() const = 0;
};
