#include "engine/WatchEngine.h"

#include "platform/ThreadName.h"

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <utility>

namespace {

std::vector<std::u16string> TextsOf(const std::vector<TWatchRule>& Rules) {
    std::vector<std::u16string> Texts;
    for (const TWatchRule& Rule : Rules) {
        if (Rule.Targets.empty())
            throw std::invalid_argument("A watch rule has no shocker to send to.");
        Texts.push_back(Rule.TitleSearchText);
    }
    return Texts;
}

std::string MessageOf(const std::exception_ptr& Failure) {
    try {
        std::rethrow_exception(Failure);
    } catch (const std::exception& Error) {
        return Error.what();
    } catch (...) {
        return UnexpectedStimulusFailure;
    }
}

// Whether a stimulus that failed may have reached the shocker; only a device's own word says it did not.
bool MayHaveArrived(const std::exception_ptr& Failure) {
    try {
        std::rethrow_exception(Failure);
    } catch (const EStimulusDeviceError& Error) {
        return Error.Fate() != EStimulusFate::NotSent;
    } catch (...) {
        return true;
    }
}

} // namespace

// Hands a source's facts to the engine's thread; called on the source's thread. What it posts holds the
// engine and the source's index, never the sink: the source may end, and its sink go, before the engine's
// thread comes to them.
class TWatchEngine::TSourceSink : public ITitleSink {
public:
    TSourceSink(TWatchEngine& Engine, std::size_t Index) : Engine(Engine), Index(Index) {}
    void TitleChanged(std::uint64_t Window, std::u16string_view Title) override {
        Engine.Post([&Engine = Engine, Index = Index, Window, Title = std::u16string(Title)] {
            Engine.HandleTitle(Index, Window, Title);
        });
    }
    void WindowGone(std::uint64_t Window) override {
        Engine.Post([&Engine = Engine, Index = Index, Window] {
            Engine.Matcher.WindowGone({Index, Window});
        });
    }
    // After the titles the source reported before it, so the log tells things in the order they happened.
    void Notice(std::string_view Sentence) override {
        Engine.Post(
            [&Engine = Engine, Line = std::string(Sentence)] { Engine.Log(TEngineEvent::Notice, Line); });
    }

private:
    TWatchEngine& Engine;
    const std::size_t Index;
};

TWatchEngine::TWatchEngine(TEngineSetup GivenSetup, TEngineSubscriber GivenSubscriber)
    : Setup(std::move(GivenSetup)), Subscriber(std::move(GivenSubscriber)), Matcher(TextsOf(Setup.Rules)),
      Policy(Setup.Limits, Setup.WarnBeforeZap, Setup.SteadyClock, Setup.WallClock) {
    Policy.SetRecentSends(Setup.KeptSends);
    if (Setup.KeptLastSend)
        Policy.SetLastSend(*Setup.KeptLastSend);
}

TWatchEngine::TWatchEngine(TEngineSetup GivenSetup, std::vector<std::unique_ptr<ITitleSource>> GivenSources,
                           TEngineSubscriber GivenSubscriber)
    : TWatchEngine(std::move(GivenSetup), std::move(GivenSubscriber)) {
    Thread = std::thread([this] { Execute(); });
    StartSources(std::move(GivenSources), Setup.SourcesLine);
}

TWatchEngine::TWatchEngine(TEngineSetup GivenSetup, TSourceChooser Choose, TEngineSubscriber GivenSubscriber)
    : TWatchEngine(std::move(GivenSetup), std::move(GivenSubscriber)) {
    Chooser = std::move(Choose);
    Thread = std::thread([this] { Execute(); });
}

void TWatchEngine::StartSources(std::vector<std::unique_ptr<ITitleSource>> Chosen, std::string Line) {
    {
        std::lock_guard Lock(Mutex);
        if (SourcesStopping)
            return;
        Sources = std::move(Chosen);
        SourcesLine = std::move(Line);
        SourcesChosen = true;
        for (std::size_t Index = 0; Index < Sources.size(); ++Index)
            SourceThreads.emplace_back([this, Index] { RunSource(Index); });
    }
    Wake.notify_all();
}

TWatchEngine::~TWatchEngine() {
    {
        // No source starts after this; those that run are asked to stop.
        std::lock_guard Lock(Mutex);
        SourcesStopping = true;
        for (auto& Source : Sources)
            Source->RequestStop();
    }
    for (auto& SourceThread : SourceThreads)
        SourceThread.join();
    {
        std::lock_guard Lock(Mutex);
        Stopping = true;
    }
    Wake.notify_all();
    Thread.join();
    Dispatcher.Stop();
    // The engine's thread is gone: its state is this thread's now.
    if (std::exchange(PendingZap, std::nullopt))
        TellCancelled(EZapCancel::Stopped, {}, std::nullopt);
}

void TWatchEngine::Post(std::function<void()> Action) {
    {
        std::lock_guard Lock(Mutex);
        if (Stopping)
            return;
        Actions.push_back(std::move(Action));
    }
    Wake.notify_all();
}

void TWatchEngine::Emit(TEngineEvent Event) const {
    if (!Subscriber)
        return;
    try {
        Subscriber(Event);
    } catch (...) {
        // Whoever shows the engine could not take it; watching goes on.
    }
}

void TWatchEngine::Log(TEngineEvent::EKind Kind, std::string Line, std::optional<std::size_t> Rule) const {
    TEngineEvent Event;
    Event.Kind = Kind;
    Event.Line = std::move(Line);
    Event.Rule = Rule;
    Emit(std::move(Event));
}

void TWatchEngine::RunSource(std::size_t Index) noexcept {
    SetCurrentThreadName("nk-titles");
    std::string Problem;
    try {
        TSourceSink Sink(*this, Index);
        Sources[Index]->Run(Sink, [this] {
            bool All = false;
            {
                std::lock_guard Lock(Mutex);
                All = ++SourcesListening == Sources.size();
            }
            Wake.notify_all();
            if (All && !SourcesLine.empty())
                Post([this] { Log(TEngineEvent::Notice, SourcesLine); });
        });
    } catch (const std::exception& Error) {
        Problem = Error.what();
    } catch (...) {
    }
    // A source that was asked to stop has nothing to report.
    if (SourcesStopping)
        return;
    if (Problem.empty())
        Problem = TitleSourceEndedUnexpectedly;
    try {
        {
            std::lock_guard Lock(Mutex);
            ++SourcesEnded;
        }
        Wake.notify_all();
        Post([this, Index, Problem] { SourceEnded(Index, Problem); });
    } catch (...) {
        // Out of memory: nobody can be told.
    }
}

void TWatchEngine::Execute() noexcept {
    SetCurrentThreadName("nk-engine");
    if (Chooser) {
        try {
            TTitleSourceSet Chosen = Chooser();
            StartSources(std::move(Chosen.Sources), std::move(Chosen.Description));
        } catch (const std::exception& Error) {
            ChoiceFailed(Error.what());
        } catch (...) {
            ChoiceFailed(TitleSourceEndedUnexpectedly);
        }
    }
    for (;;) {
        std::function<void()> Action;
        {
            std::lock_guard Lock(Mutex);
            if (Stopping)
                return;
            if (!Actions.empty()) {
                Action = std::move(Actions.front());
                Actions.pop_front();
            }
        }
        bool Idle = false;
        std::optional<std::chrono::steady_clock::time_point> Next;
        {
            std::lock_guard State(StateMutex);
            const auto Now = std::chrono::steady_clock::now();
            try {
                if (Action) {
                    Action();
                } else if (PendingZap && PendingZap->Due && Now >= *PendingZap->Due) {
                    FireZap();
                } else if (PauseDeadline && Now >= *PauseDeadline) {
                    EndPause();
                } else {
                    Idle = true;
                    Next = PauseDeadline;
                    // A zap whose warning is still on its way waits for it, not for a time.
                    if (PendingZap && PendingZap->Due && (!Next || *PendingZap->Due < *Next))
                        Next = PendingZap->Due;
                }
            } catch (const std::exception& Error) {
                Log(TEngineEvent::Notice, Error.what());
            } catch (...) {
                Log(TEngineEvent::Notice, MatchFailedUnexpectedly);
            }
        }
        if (!Idle)
            continue;
        std::unique_lock Lock(Mutex);
        const auto Ready = [this] { return Stopping || !Actions.empty() || Nudged; };
        if (Next)
            Wake.wait_until(Lock, *Next, Ready);
        else
            Wake.wait(Lock, Ready);
        Nudged = false;
    }
}

void TWatchEngine::Nudge() {
    {
        std::lock_guard Lock(Mutex);
        Nudged = true;
    }
    Wake.notify_all();
}

void TWatchEngine::HandleTitle(std::size_t Source, std::uint64_t Window, const std::u16string& Title) {
    std::vector<std::size_t> Fired;
    for (std::size_t Rule : Matcher.TitleChanged({Source, Window}, Title))
        // Outside its schedule a rule says nothing.
        if (!Setup.RuleActive || Setup.RuleActive(Setup.Rules[Rule]))
            Fired.push_back(Rule);
    if (Fired.empty())
        return;
    HandleMatch(Fired.front());
    // One stimulus per title change, however many texts it brings in.
    for (std::size_t Index = 1; Index < Fired.size(); ++Index)
        Log(TEngineEvent::PassedOver,
            PassedOverLine(Setup.Rules[Fired[Index]].Name, Setup.Rules[Fired.front()].Name), Fired[Index]);
}

std::vector<std::optional<std::int32_t>> TWatchEngine::Maxima(std::size_t Rule) const {
    std::vector<std::optional<std::int32_t>> Result;
    for (const TRuleTarget& Target : Setup.Rules[Rule].Targets)
        Result.push_back(Target.Maximum);
    return Result;
}

std::string TWatchEngine::TargetLine(std::size_t Rule, std::size_t Target, const std::string& Line) const {
    const auto& Targets = Setup.Rules[Rule].Targets;
    return Targets.size() > 1 ? ShockerLine(Targets[Target].ShockerName, Line) : Line;
}

void TWatchEngine::HandleMatch(std::size_t RuleIndex) {
    // The zap under way answers this match already.
    if (PendingZap)
        return;
    const TWatchRule& Rule = Setup.Rules[RuleIndex];
    Log(TEngineEvent::Matched, {}, RuleIndex);
    const TDecision Decision = Policy.Match(Rule.Stimulus, Rule.Intensity, Maxima(RuleIndex));
    if (Decision.PauseOver) {
        PauseDeadline.reset();
        Log(TEngineEvent::Notice, PauseOverLine(*Decision.PauseOver));
        TEngineEvent Event;
        Event.Kind = TEngineEvent::PauseChanged;
        Emit(Event);
    }
    if (!Decision.Send) {
        if (Decision.Skipped)
            Log(TEngineEvent::Skipped, SkipLine(*Decision.Skipped), RuleIndex);
        return;
    }
    const std::vector<bool> All(Rule.Targets.size(), true);
    const std::uint64_t Match = ++LastMatch;
    // Counted now, so that no match slips past the limits while the stimuli are on their way; taken back
    // once every one of them surely failed.
    Unconfirmed.emplace(Match, TUnconfirmedMatch{RuleIndex, Decision, Rule.Targets.size()});
    if (Decision.WarningStimulus) {
        PendingZap =
            TPendingZap{RuleIndex, Match, Decision, std::chrono::steady_clock::now() + Decision.WarningDelay,
                        std::vector<EWarning>(Rule.Targets.size(), EWarning::Waiting)};
        SendToTargets(RuleIndex, *Decision.WarningStimulus, Decision.WarningIntensities, All, Match, true,
                      true);
    } else {
        SendToTargets(RuleIndex, Decision.Stimulus, Decision.Intensities, All, Match, false, true);
    }
    // Told at once, so that quitting and starting again gives neither the caps nor the cooldown a fresh
    // start.
    TellSends();
    if (Decision.CapReached)
        Log(TEngineEvent::Notice, CapReachedLine(*Decision.CapReached), RuleIndex);
}

void TWatchEngine::SendToTargets(std::size_t RuleIndex, TStimulusType Stimulus,
                                 const std::vector<TIntensity>& Intensities, const std::vector<bool>& Which,
                                 std::uint64_t Match, bool Warning, bool Counted) {
    const TWatchRule& Rule = Setup.Rules[RuleIndex];
    for (std::size_t Target = 0; Target < Rule.Targets.size(); ++Target) {
        if (!Which[Target])
            continue;
        const TIntensity& Value = Intensities[Target];
        Log(Warning ? TEngineEvent::Warned : TEngineEvent::Sent,
            TargetLine(RuleIndex, Target,
                       Warning ? WarningLine(Stimulus, Value, PendingZap->AtMatch.WarningDelay)
                               : StimulusLine(Stimulus, Value)),
            RuleIndex);
        Dispatcher.Send(Rule.Targets[Target].Device, Stimulus, Value.Intensity,
                        [this, RuleIndex, Target, Match, Warning, Counted](std::exception_ptr Failure) {
                            const auto At = std::chrono::steady_clock::now();
                            if (Failure)
                                Log(TEngineEvent::Failed, TargetLine(RuleIndex, Target, MessageOf(Failure)),
                                    RuleIndex);
                            const bool Delivered = !Failure;
                            const bool Arrived = Delivered || MayHaveArrived(Failure);
                            if (Warning || Counted)
                                Post([=, this] {
                                    if (Warning)
                                        WarningOutcome(Match, Target, Delivered, At);
                                    if (Counted)
                                        CountedOutcome(Match, Arrived);
                                });
                        });
    }
}

void TWatchEngine::WarningOutcome(std::uint64_t Match, std::size_t Target, bool Delivered, TSteadyTime At) {
    // The warning of a zap that was called off already (the page was left, a pause came) may end after
    // the next match's warning went out: it tells nothing about that one's zap.
    if (!PendingZap || PendingZap->Match != Match || Target >= PendingZap->Warnings.size())
        return;
    PendingZap->Warnings[Target] = Delivered ? EWarning::Delivered : EWarning::Failed;
    if (Delivered)
        PendingZap->LastDelivered = std::max(PendingZap->LastDelivered, At);
    bool AnyLeft = false;
    bool AnyWaiting = false;
    for (EWarning Outcome : PendingZap->Warnings) {
        AnyLeft = AnyLeft || Outcome != EWarning::Failed;
        AnyWaiting = AnyWaiting || Outcome == EWarning::Waiting;
    }
    // A zap must never come out of nowhere: without a delivered warning it is called off.
    if (!AnyLeft)
        return CancelZap(EZapCancel::WarningFailed);
    // The person gets the whole delay from the moment the warning reached them, however late that was.
    if (!AnyWaiting)
        PendingZap->Due = PendingZap->LastDelivered + PendingZap->AtMatch.WarningDelay;
}

void TWatchEngine::CountedOutcome(std::uint64_t Match, bool MayHaveArrived) {
    const auto Found = Unconfirmed.find(Match);
    if (Found == Unconfirmed.end())
        return;
    TUnconfirmedMatch& Pending = Found->second;
    Pending.MayHaveArrived = Pending.MayHaveArrived || MayHaveArrived;
    if (--Pending.Waiting > 0)
        return;
    const TUnconfirmedMatch Ended = std::move(Pending);
    Unconfirmed.erase(Found);
    if (Ended.MayHaveArrived)
        return;
    Policy.Uncount(Ended.AtMatch);
    TellSends();
    const TGuardRailOptions& Limits = Policy.Options();
    if (Limits.CooldownSeconds > 0 || Limits.CapsOn())
        Log(TEngineEvent::Notice, NotCountedLine(), Ended.Rule);
}

void TWatchEngine::CancelZap(EZapCancel Reason) {
    if (!PendingZap)
        return;
    const auto Delay = PendingZap->AtMatch.WarningDelay;
    const std::size_t Rule = PendingZap->Rule;
    PendingZap.reset();
    TellCancelled(Reason, Delay, Rule);
}

void TWatchEngine::TellCancelled(EZapCancel Reason, std::chrono::milliseconds Delay,
                                 std::optional<std::size_t> Rule) const {
    TEngineEvent Event;
    Event.Kind = TEngineEvent::Cancelled;
    Event.Line = ZapCancelledLine(Reason, Delay);
    Event.Rule = Rule;
    Event.CancelReason = Reason;
    Emit(std::move(Event));
}

void TWatchEngine::FireZap() {
    const std::size_t Rule = PendingZap->Rule;
    if (!Matcher.AnyWindowShows(Rule))
        return CancelZap(EZapCancel::PageLeft);
    for (EWarning Outcome : PendingZap->Warnings)
        if (Outcome == EWarning::Waiting) {
            // Not yet known whether the warning arrived: the zap waits for it (its device's deadline ends
            // the wait). Its outcome plans the zap again, the whole delay after it.
            PendingZap->Due.reset();
            return;
        }
    const TDecision Zap = Policy.ZapAfterWarning(PendingZap->AtMatch, Maxima(Rule));
    if (!Zap.Send)
        return CancelZap(EZapCancel::Paused);
    std::vector<bool> Which;
    for (EWarning Outcome : PendingZap->Warnings)
        Which.push_back(Outcome == EWarning::Delivered);
    const std::uint64_t Match = PendingZap->Match;
    PendingZap.reset();
    // Its warning counted for it.
    SendToTargets(Rule, Zap.Stimulus, Zap.Intensities, Which, Match, false, false);
    TellSends();
}

void TWatchEngine::TellSends() {
    TEngineEvent Event;
    Event.Kind = TEngineEvent::SendsCounted;
    Event.Sends = Policy.RecentSends();
    Event.LastSend = Policy.LastSend();
    Emit(std::move(Event));
}

void TWatchEngine::TogglePause() {
    std::lock_guard State(StateMutex);
    TEngineEvent Event;
    Event.Kind = TEngineEvent::PauseChanged;
    if (Policy.Paused()) {
        PauseDeadline.reset();
        if (const auto Swallowed = Policy.Resume())
            Log(TEngineEvent::Notice, PauseOverLine(*Swallowed));
    } else {
        Policy.Pause(Setup.PauseLength);
        PauseDeadline = std::chrono::steady_clock::now() + Setup.PauseLength;
        Event.PauseEnd = Policy.PauseEnd();
        Log(TEngineEvent::Notice, PausedLine(*Event.PauseEnd));
        CancelZap(EZapCancel::Paused);
    }
    Emit(Event);
    // The pause's end is a deadline of the engine's thread.
    Nudge();
}

void TWatchEngine::EndPause() {
    PauseDeadline.reset();
    if (const auto Swallowed = Policy.Resume())
        Log(TEngineEvent::Notice, PauseOverLine(*Swallowed));
    TEngineEvent Event;
    Event.Kind = TEngineEvent::PauseChanged;
    Emit(Event);
}

bool TWatchEngine::Paused() const {
    std::lock_guard State(StateMutex);
    return Policy.Paused();
}

void TWatchEngine::SetLimits(const TGuardRailOptions& Limits) {
    std::lock_guard State(StateMutex);
    Policy.SetOptions(Limits);
}

void TWatchEngine::SourceEnded(std::size_t Index, const std::string& Problem) {
    Matcher.SourceGone(Index);
    // Nothing may follow a warning once the titles can no longer be seen.
    CancelZap(EZapCancel::Stopped);
    Log(TEngineEvent::Stopped, Problem);
}

void TWatchEngine::ChoiceFailed(const std::string& Problem) noexcept {
    try {
        {
            std::lock_guard Lock(Mutex);
            ++SourcesEnded;
        }
        Wake.notify_all();
        std::lock_guard State(StateMutex);
        Log(TEngineEvent::Stopped, Problem);
    } catch (...) {
        // Out of memory: nobody can be told.
    }
}

bool TWatchEngine::WaitUntilListening(std::chrono::milliseconds Timeout) {
    std::unique_lock Lock(Mutex);
    const auto AllListen = [this] { return SourcesChosen && SourcesListening == Sources.size(); };
    Wake.wait_for(Lock, Timeout, [&] { return AllListen() || SourcesEnded > 0; });
    return AllListen() && SourcesEnded == 0;
}

void TWatchEngine::WaitUntilHandled() {
    std::mutex Done;
    std::condition_variable Handled;
    bool Reached = false;
    Post([&] {
        std::lock_guard Lock(Done);
        Reached = true;
        Handled.notify_all();
    });
    std::unique_lock Lock(Done);
    while (!Reached && !Handled.wait_for(Lock, std::chrono::milliseconds(50), [&] { return Reached; })) {
        std::lock_guard State(Mutex);
        if (Stopping)
            return;
    }
}
