#pragma once

#include "engine/Dispatcher.h"
#include "engine/EngineEvent.h"
#include "engine/EngineText.h"
#include "engine/RuleMatcher.h"
#include "engine/StimulusPolicy.h"
#include "engine/WatchRule.h"
#include "platform/TitleSource.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// The choices watching is started with; they hold until it stops.
struct TEngineSetup {
    // In order: when one title change fires several rules, the first one answers.
    std::vector<TWatchRule> Rules;
    TGuardRailOptions Limits;
    // What an earlier run kept of the stimuli the limits count.
    std::vector<std::int64_t> KeptSends;
    std::optional<std::int64_t> KeptLastSend;
    // None: zaps are sent at once, as every other stimulus.
    std::optional<TZapWarning> WarnBeforeZap;
    std::chrono::milliseconds PauseLength = std::chrono::minutes(15);
    // Whether a rule may fire now; asked at each title change that brings its text in. Empty: always.
    std::function<bool(const TWatchRule& Rule)> RuleActive;
    // Logged once every title source listens: what is watched here (may be empty). A chooser's own
    // description takes its place.
    std::string SourcesLine;
    // The policy's clocks; tests put in their own.
    TStimulusPolicy::TSteadyClock SteadyClock = &std::chrono::steady_clock::now;
    TStimulusPolicy::TWallClock WallClock = &std::chrono::system_clock::now;
};

// Watching, from start to stop: it owns the title sources (each on a thread of its own), the rules and
// their matcher, the policy with its pause and the zap that waits for its warning, and the dispatcher. A
// title change goes from a source's thread to the engine's own thread, where matching and the policy run,
// and from there to the device; whoever shows it hears of everything through the subscriber. Create and
// destroy it on one thread; TogglePause and SetLimits may be called from there while it runs.
class TWatchEngine {
public:
    // Looks at the session and makes its title sources; may take seconds on a bus that does not answer.
    using TSourceChooser = std::function<TTitleSourceSet()>;

    // Starts watching at once. Throws std::invalid_argument when a rule has no text or no target.
    TWatchEngine(TEngineSetup Setup, std::vector<std::unique_ptr<ITitleSource>> Sources,
                 TEngineSubscriber Subscriber);
    // Starts watching with the sources Choose makes, called on the engine's thread so that whoever starts
    // it is not held up. When Choose throws, watching ends with a Stopped event that says why.
    TWatchEngine(TEngineSetup Setup, TSourceChooser Choose, TEngineSubscriber Subscriber);
    // Stops the sources and joins their threads, calls off a zap that waits, gives up the stimuli under way
    // and joins every thread. No event comes after this returns.
    ~TWatchEngine();
    TWatchEngine(const TWatchEngine&) = delete;
    TWatchEngine& operator=(const TWatchEngine&) = delete;

    // Pauses matches for the pause's length, or ends the pause that is on.
    void TogglePause();
    bool Paused() const;
    // New limits apply from the next match; the stimuli already sent keep counting against the caps.
    void SetLimits(const TGuardRailOptions& Limits);

    // Waits until every source listens; false after Timeout or when one could not start.
    bool WaitUntilListening(std::chrono::milliseconds Timeout);
    // Returns once every title change reported before the call has been handled (or the engine stopped).
    void WaitUntilHandled();

private:
    class TSourceSink;
    using TSteadyTime = std::chrono::steady_clock::time_point;
    enum class EWarning { Waiting, Delivered, Failed };
    struct TPendingZap {
        std::size_t Rule;
        // The match's number, which its warnings' outcomes carry: an outcome of another match's warning (one
        // whose zap was called off, still on its way) says nothing about this zap.
        std::uint64_t Match;
        TDecision AtMatch;
        // When the engine looks at it next: the end of the delay after the match (a window must still show
        // the text), then the end of the delay after the last warning was delivered (the zap goes). None
        // while it waits for a warning's outcome.
        std::optional<TSteadyTime> Due;
        std::vector<EWarning> Warnings; // per target
        TSteadyTime LastDelivered{};
    };
    // A match whose counted stimuli (its warnings, or its stimuli) are still on their way.
    struct TUnconfirmedMatch {
        std::size_t Rule;
        TDecision AtMatch;
        std::size_t Waiting;
        bool MayHaveArrived = false;
    };

    TWatchEngine(TEngineSetup Setup, TEngineSubscriber Subscriber);
    // Takes the sources and starts a thread for each, unless watching is stopping already.
    void StartSources(std::vector<std::unique_ptr<ITitleSource>> Chosen, std::string Line);
    void Post(std::function<void()> Action);
    // Wakes the engine's thread to look at its deadlines again.
    void Nudge();
    void Execute() noexcept;
    void RunSource(std::size_t Index) noexcept;
    // The chooser threw: watching ends before any source ran.
    void ChoiceFailed(const std::string& Problem) noexcept;
    void Emit(TEngineEvent Event) const;
    void Log(TEngineEvent::EKind Kind, std::string Line,
             std::optional<std::size_t> Rule = std::nullopt) const;

    // On the engine's thread.
    void HandleTitle(std::size_t Source, std::uint64_t Window, const std::u16string& Title);
    void HandleMatch(std::size_t Rule);
    // Match: the number of the match whose warnings (Warning) or counted stimuli (Counted) these are.
    void SendToTargets(std::size_t Rule, TStimulusType Stimulus, const std::vector<TIntensity>& Intensities,
                       const std::vector<bool>& Which, std::uint64_t Match, bool Warning, bool Counted);
    void WarningOutcome(std::uint64_t Match, std::size_t Target, bool Delivered, TSteadyTime At);
    // One counted stimulus of Match ended; the match counts nothing once none of them may have arrived.
    void CountedOutcome(std::uint64_t Match, bool MayHaveArrived);
    void CancelZap(EZapCancel Reason);
    void TellCancelled(EZapCancel Reason, std::chrono::milliseconds Delay,
                       std::optional<std::size_t> Rule) const;
    void FireZap();
    void EndPause();
    void SourceEnded(std::size_t Index, const std::string& Problem);
    void TellSends();
    std::vector<std::optional<std::int32_t>> Maxima(std::size_t Rule) const;
    std::string TargetLine(std::size_t Rule, std::size_t Target, const std::string& Line) const;

    const TEngineSetup Setup;
    const TEngineSubscriber Subscriber;
    // Run first on the engine's thread, when given.
    TSourceChooser Chooser;

    // The engine's state: its thread holds StateMutex while it works on it, and so do the calls from the
    // owner's thread (TogglePause, SetLimits). It is taken before any lock of the dispatcher or of Mutex.
    mutable std::mutex StateMutex;
    TRuleMatcher Matcher;
    TStimulusPolicy Policy;
    std::optional<TPendingZap> PendingZap;
    std::uint64_t LastMatch = 0;
    std::map<std::uint64_t, TUnconfirmedMatch> Unconfirmed;
    std::optional<std::chrono::steady_clock::time_point> PauseDeadline;
    TDispatcher Dispatcher;

    // Guards the queue of actions and what is told about the sources; never held while an action runs.
    mutable std::mutex Mutex;
    std::condition_variable Wake;
    bool Nudged = false;
    std::deque<std::function<void()>> Actions;
    bool Stopping = false;
    // Set once, under Mutex, before the source threads start; unchanged from then on.
    std::vector<std::unique_ptr<ITitleSource>> Sources;
    std::string SourcesLine;
    bool SourcesChosen = false;
    std::size_t SourcesListening = 0;
    std::size_t SourcesEnded = 0;
    std::atomic<bool> SourcesStopping = false;

    std::thread Thread;
    std::vector<std::thread> SourceThreads;
};
