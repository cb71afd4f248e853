#include "app/Watching.h"

#include "common/RuleText.h"
#include "engine/WarningNotices.h"
#include "platform/TitleSources.h"
#include "schedule/LocalTimeZone.h"
#include "schedule/RuleSchedules.h"
#include "schedule/Schedule.h"
#include "settings/GuardRailKeys.h"
#include "settings/WarnFirstOptions.h"
#include "settings/WatchRuleSettings.h"
#include "shockers/ShockerMaximum.h"

#include <algorithm>
#include <map>
#include <stdexcept>
#include <utility>

namespace {

std::vector<std::string> ShockerIds(const TShockerList& Shockers) {
    std::vector<std::string> Ids;
    for (const auto& Shocker : Shockers)
        Ids.push_back(Shocker->Id);
    return Ids;
}

} // namespace

TWatching::TWatching(TSettings& Settings, const TShockerList& Shockers, TServiceEndpoints Endpoints,
                     TConnectionProblemHandler Log, TBackgroundFileWriter& Writer)
    : Settings(Settings), Shockers(Shockers), Endpoints(std::move(Endpoints)), Log(std::move(Log)),
      Writer(Writer), CountedSends(Settings.GuardRailSends()), CountedLastSend(Settings.GuardRailLastSend()) {
}

TWatching::~TWatching() {
    Stop();
}

std::shared_ptr<IStimulusDevice> TWatching::MakeDevice(const TShocker& Shocker,
                                                       const TEngineSubscriber& Tell) const {
    return Shocker.CreateDevice(Log, Endpoints, [Tell](const TDeviceState& State) {
        TEngineEvent Event;
        Event.Kind = TEngineEvent::DeviceState;
        Event.State = State;
        Tell(Event);
    });
}

void TWatching::Start(const TWindowRule& WindowRule, TEngineSubscriber Tell,
                      std::function<void(const std::string& Action)> OfferSetUp) {
    if (Engine)
        return;
    // A file that could not be read at the start may have been corrected or removed since, as its message
    // asks: it is read again, with the stimuli it counts, before its limits decide.
    if (!Settings.ReadError().empty() && Settings.ReadAgain()) {
        CountedSends = Settings.GuardRailSends();
        CountedLastSend = Settings.GuardRailLastSend();
    }
    TEngineSetup Setup;
    // Limits that cannot be read stop watching here: they are never taken as off.
    Setup.Limits = Settings.GuardRailOptions();
    Setup.KeptSends = CountedSends;
    Setup.KeptLastSend = CountedLastSend;

    // Read strictly, as the limits are: a rule that cannot be used stops watching with its sentence.
    const TSchedule MainSchedule = TSchedule::Parse(ReadMainWindowSchedule(Settings));
    const std::vector<TStoredWatchRule> Stored = ReadWatchRules(Settings, ShockerIds(Shockers));
    // Someone who only keeps rules of their own leaves the window's text blank: then the window has no
    // rule. Without a kept rule that watches, a blank text is a mistake to point out.
    const bool AStoredRuleWatches =
        std::any_of(Stored.begin(), Stored.end(), [](const TStoredWatchRule& Kept) { return Kept.Enabled; });
    if (!WindowRule.TitleSearchText.empty() || !AStoredRuleWatches) {
        // The window's choices are the first rule.
        TWatchRule Rule;
        Rule.Name = "Main window";
        Rule.TitleSearchText = WindowRule.TitleSearchText;
        if (Rule.TitleSearchText.empty())
            throw std::runtime_error("No text to find entered. Enter the text to find in window titles.");
        if (WindowRule.ShockerIndex < 0 || WindowRule.ShockerIndex >= Shockers.Count())
            throw std::runtime_error("No shocker selected. Add one with \"Configure shockers\".");
        const TShocker& Shocker = Shockers[WindowRule.ShockerIndex];
        TRuleTarget Target;
        Target.Device = MakeDevice(Shocker, Tell);
        Target.ShockerName = Shocker.Name;
        Target.Maximum = ShockerMaximum(Shocker);
        Rule.Targets.push_back(std::move(Target));
        Rule.Stimulus = WindowRule.Stimulus;
        Rule.Intensity = WindowRule.Intensity;
        Setup.Rules.push_back(std::move(Rule));
    }
    AddStoredRules(Setup, Tell, Stored, MainSchedule);
    if (const TWarnFirstOptions WarnFirst = Settings.WarnFirstOptions(); WarnFirst.Enabled)
        Setup.WarnBeforeZap =
            TZapWarning{WarnFirst.Stimulus, WarnFirst.Intensity, std::chrono::seconds(WarnFirst.Seconds)};

    // A vibration alone is easy to miss: the desktop says it too.
    Tell = WithWarningNotices(std::move(Tell), Setup.WarnBeforeZap, Notifier);

    const TGuardRailOptions Limits = Setup.Limits;
    // Looking at the session may wait seconds for a bus that does not answer: the engine does it on its
    // own thread, and the sources' line reaches the log once they listen. The desktop may need a step of
    // the user's before every window can be seen.
    auto Choose = [OfferSetUp = std::move(OfferSetUp)] {
        TTitleSourceSet Set = ChooseTitleSources();
        if (!Set.SetUpAction.empty() && OfferSetUp)
            OfferSetUp(Set.SetUpAction);
        return Set;
    };
    try {
        Engine = std::make_unique<TWatchEngine>(
            std::move(Setup), TWatchEngine::TSourceChooser(std::move(Choose)), std::move(Tell));
    } catch (...) {
        RuleSchedules.reset();
        throw;
    }
    RunningLimits = Limits;
}

void TWatching::AddStoredRules(TEngineSetup& Setup, const TEngineSubscriber& Tell,
                               const std::vector<TStoredWatchRule>& Stored, const TSchedule& MainSchedule) {
    RuleSchedules.reset();
    if (Stored.empty() && MainSchedule.IsAlways())
        return; // the window's rule alone, always on: no schedules to follow

    std::vector<TRuleSchedules::TEntry> Entries;
    // Each engine rule is known by its first device, which is made for it alone.
    std::map<const IStimulusDevice*, std::size_t> EntryOf;
    if (!Setup.Rules.empty()) {
        Entries.push_back({Setup.Rules.front().Name, true, MainSchedule});
        EntryOf[Setup.Rules.front().Targets.front().Device.get()] = 0;
    }
    for (const TStoredWatchRule& Kept : Stored) {
        Entries.push_back({Kept.Name, Kept.Enabled, TSchedule::Parse(Kept.Schedule)});
        if (!Kept.Enabled)
            continue;
        TWatchRule Rule;
        Rule.Name = Kept.Name;
        Rule.TitleSearchText = TrimmedRuleText(Kept.TitleSearchText);
        Rule.Stimulus = Kept.StimulusType;
        Rule.Intensity = Kept.Intensity;
        for (const std::string& Id : Kept.ShockerIds) {
            const TShocker& Shocker = Shockers[Shockers.IndexOfId(Id)]; // ReadWatchRules knew every Id
            TRuleTarget Target;
            Target.Device = MakeDevice(Shocker, Tell);
            Target.ShockerName = Shocker.Name;
            Target.Maximum = ShockerMaximum(Shocker);
            Rule.Targets.push_back(std::move(Target));
        }
        EntryOf[Rule.Targets.front().Device.get()] = Entries.size() - 1;
        Setup.Rules.push_back(std::move(Rule));
    }
    auto Schedules = std::make_shared<TRuleSchedules>(
        std::move(Entries), std::make_unique<TSystemLocalTimeZone>(), std::chrono::system_clock::now());
    // Asked on the engine's thread at each title change; the schedules' own state stays on this one.
    Setup.RuleActive = [Schedules, EntryOf = std::move(EntryOf)](const TWatchRule& Rule) {
        return Schedules->IsOpen(EntryOf.at(Rule.Targets.front().Device.get()),
                                 std::chrono::system_clock::now());
    };
    RuleSchedules = std::move(Schedules);
}

void TWatching::Stop() {
    // Joins every thread of watching: the stimuli under way are given up.
    Engine.reset();
    RuleSchedules.reset();
}

void TWatching::TogglePause() {
    if (Engine)
        Engine->TogglePause();
}

void TWatching::SendsCounted(const std::vector<std::int64_t>& Sends, std::optional<std::int64_t> LastSend) {
    CountedSends = Sends;
    CountedLastSend = LastSend;
    // Kept at once, so that quitting and starting again gives neither the caps nor the cooldown a fresh
    // start.
    const TGuardRailOptions Options = Settings.GuardRailOptionsToEdit();
    if (!Options.CapsOn() && Options.CooldownSeconds == 0)
        return;
    Settings.SetGuardRailSends(Sends);
    if (LastSend)
        Settings.SetGuardRailLastSend(*LastSend);
    // On a thread of its own: a slow disk must not hold up the window after every stimulus.
    if (Settings.SaveInBackground(Writer))
        return;
    try {
        Settings.Save();
    } catch (const std::exception& Error) {
        Log(Error.what());
    }
}

void TWatching::LimitsEdited(const TGuardRailOptions& Edited, const TGuardRailOptions& Shown) {
    if (Engine) {
        // The run takes what the file now says; while a value there still cannot be used, it keeps its own
        // limit for it, never the default the field showed.
        try {
            RunningLimits = Settings.GuardRailOptions();
        } catch (const std::exception&) {
            for (const TGuardRailKey& Key : GuardRailKeys)
                if (Edited.*Key.Member != Shown.*Key.Member)
                    RunningLimits.*Key.Member = Edited.*Key.Member;
            if (Edited.Ramp != Shown.Ramp)
                RunningLimits.Ramp = Edited.Ramp;
        }
        Engine->SetLimits(RunningLimits);
    }
    if (Edited.CapsOn() && !CountedSends.empty())
        Settings.SetGuardRailSends(CountedSends);
    if (Edited.CooldownSeconds > 0 && CountedLastSend)
        Settings.SetGuardRailLastSend(*CountedLastSend);
}
