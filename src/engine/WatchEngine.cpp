#include "engine/WatchEngine.h"

#include "platform/ThreadName.h"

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
                } else if (PendingZap && Now >= PendingZap->Due) {
                    FireZap();
                } else if (PauseDeadline && Now >= *PauseDeadline) {
                    EndPause();
                } else {
                    Idle = true;
                    Next = PauseDeadline;
                    // A zap whose warning is still on its way waits for it, not for its time.
                    if (PendingZap && (!Next || PendingZap->Due < *Next))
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
    if (Decision.WarningStimulus) {
        PendingZap =
            TPendingZap{RuleIndex, Decision, std::chrono::steady_clock::now() + Decision.WarningDelay,
                        std::vector<EWarning>(Rule.Targets.size(), EWarning::Waiting)};
        SendToTargets(RuleIndex, *Decision.WarningStimulus, Decision.WarningIntensities, All, true);
    } else {
        SendToTargets(RuleIndex, Decision.Stimulus, Decision.Intensities, All, false);
    }
    // Told at once, so that quitting and starting again gives neither the caps nor the cooldown a fresh
    // start.
    TellSends();
    if (Decision.CapReached)
        Log(TEngineEvent::Notice, CapReachedLine(*Decision.CapReached), RuleIndex);
}

void TWatchEngine::SendToTargets(std::size_t RuleIndex, TStimulusType Stimulus,
                                 const std::vector<TIntensity>& Intensities, const std::vector<bool>& Which,
                                 bool Warning) {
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
                        [this, RuleIndex, Target, Warning](std::exception_ptr Failure) {
                            std::string Error = Failure ? MessageOf(Failure) : std::string();
                            if (!Error.empty())
                                Log(TEngineEvent::Failed, TargetLine(RuleIndex, Target, Error), RuleIndex);
                            if (Warning)
                                Post([this, Target, Error] { WarningOutcome(Target, Error.empty(), Error); });
                        });
    }
}

void TWatchEngine::WarningOutcome(std::size_t Target, bool Delivered, const std::string&) {
    if (!PendingZap || Target >= PendingZap->Warnings.size())
        return;
    PendingZap->Warnings[Target] = Delivered ? EWarning::Delivered : EWarning::Failed;
    bool AnyLeft = false;
    for (EWarning Outcome : PendingZap->Warnings)
        AnyLeft = AnyLeft || Outcome != EWarning::Failed;
    // A zap must never come out of nowhere: without a delivered warning it is called off.
    if (!AnyLeft)
        return CancelZap(EZapCancel::WarningFailed);
    // The zap's time came while this was on its way: it goes now.
    if (PendingZap->Due == std::chrono::steady_clock::time_point::max())
        PendingZap->Due = std::chrono::steady_clock::now();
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
    for (EWarning Outcome : PendingZap->Warnings)
        if (Outcome == EWarning::Waiting) {
            // Not yet known whether the warning arrived: the zap waits for it (its device's deadline ends
            // the wait). Checked again when the outcome comes.
            PendingZap->Due = std::chrono::steady_clock::time_point::max();
            return;
        }
    const std::size_t Rule = PendingZap->Rule;
    if (!Matcher.AnyWindowShows(Rule))
        return CancelZap(EZapCancel::PageLeft);
    const TDecision Zap = Policy.ZapAfterWarning(PendingZap->AtMatch, Maxima(Rule));
    if (!Zap.Send)
        return CancelZap(EZapCancel::Paused);
    std::vector<bool> Which;
    for (EWarning Outcome : PendingZap->Warnings)
        Which.push_back(Outcome == EWarning::Delivered);
    PendingZap.reset();
    SendToTargets(Rule, Zap.Stimulus, Zap.Intensities, Which, false);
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
