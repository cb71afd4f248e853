#pragma once

#include "devices/ServiceEndpoint.h"
#include "devices/StimulusDevice.h"
#include "engine/WatchEngine.h"
#include "gui/WatchingControl.h"
#include "platform/DesktopNotifier.h"
#include "schedule/Schedule.h"
#include "settings/BackgroundFileWriter.h"
#include "settings/Settings.h"
#include "settings/WatchRuleSettings.h"
#include "shockers/Shockers.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// Watching as the program runs it: the window's rule, the rules kept in the settings and the limits made
// into an engine with its devices and the title sources the session offers; the stimuli the limits count,
// kept from one run to the next and on disk; what the Options dialog changes, applied to the run under
// way. No Qt: it runs on the GUI thread, the engine on its own.
class TWatching : public IWatchingControl {
public:
    // Log takes lines for the window's log from any thread; the settings' background writes go through
    // Writer, so that a slow disk never holds up the window.
    TWatching(TSettings& Settings, const TShockerList& Shockers, TServiceEndpoints Endpoints,
              TConnectionProblemHandler Log, TBackgroundFileWriter& Writer);
    ~TWatching() override;

    void Start(const TWindowRule& Rule, TEngineSubscriber Tell,
               std::function<void(const std::string& Action)> OfferSetUp) override;
    void Stop() override;
    bool Running() const override { return Engine != nullptr; }
    void TogglePause() override;
    void SendsCounted(const std::vector<std::int64_t>& Sends, std::optional<std::int64_t> LastSend) override;
    void LimitsEdited(const TGuardRailOptions& Edited, const TGuardRailOptions& Shown) override;
    std::shared_ptr<TRuleSchedules> Schedules() const override { return RuleSchedules; }

    // Shows the warnings before a zap, and their zaps called off, as the desktop's notifications; from the
    // next start of watching on. None: they are only logged.
    void SetNotifier(std::shared_ptr<IDesktopNotifier> Given) { Notifier = std::move(Given); }

private:
    // Adds the enabled rules kept in the settings after the window's own (in Setup when it has one) and
    // makes their schedules, and the window rule's, decide when each may fire. Raises, changing nothing
    // outside Setup, when a rule cannot be used.
    void AddStoredRules(TEngineSetup& Setup, const TEngineSubscriber& Tell,
                        const std::vector<TStoredWatchRule>& Stored, const TSchedule& MainSchedule);
    std::shared_ptr<IStimulusDevice> MakeDevice(const TShocker& Shocker, const TEngineSubscriber& Tell) const;

    TSettings& Settings;
    const TShockerList& Shockers;
    const TServiceEndpoints Endpoints;
    const TConnectionProblemHandler Log;
    TBackgroundFileWriter& Writer;
    std::shared_ptr<IDesktopNotifier> Notifier;

    // Null while not watching.
    std::unique_ptr<TWatchEngine> Engine;
    std::shared_ptr<TRuleSchedules> RuleSchedules;
    // The stimuli the caps count and the last one's time, as the last run left them; the next one starts
    // from these.
    std::vector<std::int64_t> CountedSends;
    std::optional<std::int64_t> CountedLastSend;
    // The limits the run under way watches with, for the Options dialog to change only what the user
    // changed.
    TGuardRailOptions RunningLimits;
};
