#pragma once

#include "devices/StimulusType.h"
#include "engine/GuardRails.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

// The intensity one stimulus goes out at, with what made it differ from the chosen one.
struct TIntensity {
    std::int32_t Chosen = 0;
    std::int32_t Intensity = 0;
    bool RampedUp = false;
    // The ceiling of the limits, when it held the intensity down.
    std::optional<std::int32_t> HeldToCeiling;
    // The shocker's maximum, when it held the intensity down (it then says more than the ceiling).
    std::optional<std::int32_t> HeldToMaximum;
};

// A warning sent before each zap from a match, which then waits; the zap follows only once the warning was
// delivered, Delay after that, and if a watched window still shows the text then.
struct TZapWarning {
    TStimulusType Stimulus = stVibrate;
    std::int32_t Intensity = 50;
    std::chrono::milliseconds Delay{5000};
};

// The answer to "what goes out for this match now", as values; EngineText.h makes the log's sentences.
struct TDecision {
    bool Send = false;
    // Why nothing is sent; none when a pause swallowed the match.
    std::optional<TSkipReason> Skipped;
    TStimulusType Stimulus = stVibrate;
    // One per target of the rule, in its order: each held to that shocker's maximum.
    std::vector<TIntensity> Intensities;
    // When set, this warning goes out now instead, one per target, and the stimulus above is the zap that
    // may follow after the warning's delay (decided again then).
    std::optional<TStimulusType> WarningStimulus;
    std::vector<TIntensity> WarningIntensities;
    std::chrono::milliseconds WarningDelay{0};
    // The cap that this match's stimulus used up.
    std::optional<TCapReached> CapReached;
    // The pause ran out at this match: how many matches it swallowed.
    std::optional<int> PauseOver;
    // What the guard rails made of it, for the zap's second decision.
    TGuardVerdict Verdict;
};

// One policy for every stimulus: the limits (cooldown, caps, ramp, ceiling, pause), each shocker's maximum
// and the warning before a zap. A plain class, asked on one thread; the clocks are injected (steady for
// lengths, wall only to name times).
class TStimulusPolicy {
public:
    using TSteadyClock = TGuardRails::TSteadyClock;
    using TWallClock = TGuardRails::TWallClock;

    explicit TStimulusPolicy(TGuardRailOptions Options = {}, std::optional<TZapWarning> Warning = {},
                             TSteadyClock SteadyClock = &std::chrono::steady_clock::now,
                             TWallClock WallClock = &std::chrono::system_clock::now);

    // A match of a rule that sends Stimulus at Chosen to shockers with these maxima. A stimulus that is
    // sent is counted at once; with a warning first, the warning is what counts.
    TDecision Match(TStimulusType Stimulus, std::int32_t Chosen,
                    const std::vector<std::optional<std::int32_t>>& Maxima);
    // The zap of AtMatch at the end of its warning's delay, decided again with the limits in force now
    // (ceiling, maximum, pause) and never stronger than decided at the match. Nothing more is counted;
    // when it is sent, the ramp builds on it.
    TDecision ZapAfterWarning(const TDecision& AtMatch,
                              const std::vector<std::optional<std::int32_t>>& Maxima);
    // The stimulus counted for the match AtMatch surely reached no shocker: it counts nothing (see
    // TGuardRails::Uncount). A warning counts for its zap, so this is the warning's fate.
    void Uncount(const TDecision& AtMatch) { Rails.Uncount(AtMatch.Verdict); }
    // A test stimulus: held to the shocker's maximum only, never limited or counted.
    static TIntensity TestStimulus(std::int32_t Chosen, std::optional<std::int32_t> Maximum);

    void SetOptions(const TGuardRailOptions& Options) { Rails.SetOptions(Options); }
    const TGuardRailOptions& Options() const { return Rails.Options(); }

    // The kept times (see TGuardRails).
    std::vector<std::int64_t> RecentSends() const { return Rails.RecentSends(); }
    void SetRecentSends(const std::vector<std::int64_t>& Seconds) { Rails.SetRecentSends(Seconds); }
    std::optional<std::int64_t> LastSend() const { return Rails.LastSend(); }
    void SetLastSend(std::int64_t Seconds) { Rails.SetLastSend(Seconds); }

    // The pause: the one place it is held.
    void Pause(std::chrono::steady_clock::duration Length) { Rails.Pause(Length); }
    bool Paused() const { return Rails.Paused(); }
    std::optional<TGuardRails::TWallTime> PauseEnd() const { return Rails.PauseEnd(); }
    std::optional<std::chrono::steady_clock::duration> PauseLeft() const { return Rails.PauseLeft(); }
    // Ends it; how many matches it swallowed, none when no pause was on.
    std::optional<int> Resume() { return Rails.Resume(); }
    std::optional<int> EndPauseIfDue() { return Rails.EndPauseIfDue(); }

private:
    TGuardRails Rails;
    std::optional<TZapWarning> Warning;
};

// Value held to Maximum, as a stimulus's intensity says it.
TIntensity HeldToMaximum(TIntensity Value, std::optional<std::int32_t> Maximum);
