#pragma once

#include "settings/GuardRailOptions.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// Why a match sends nothing; the log's sentence is made from it (EngineText.h).
struct TSkipReason {
    enum EKind { Cooldown, HourlyCap, DailyCap };
    EKind Kind = Cooldown;
    // How long until a match may send again, on the steady clock.
    std::chrono::steady_clock::duration Left{};
    // The cap that is reached (HourlyCap, DailyCap).
    int Limit = 0;
};

// A cap that the stimulus just counted used up.
struct TCapReached {
    bool Hourly = true;
    int Limit = 0;
};

// A stimulus as Count counted it, with what it changed, so that one that surely reached nobody can be taken
// back.
struct TCountedSend {
    std::chrono::steady_clock::time_point At;
    std::optional<std::chrono::steady_clock::time_point> LastSendBefore;
    std::int32_t RampIntensityBefore = 0;
};

// What the guard rails answer for one match, as values.
struct TGuardVerdict {
    bool Send = false;
    // The intensity to send, when Send.
    std::int32_t Intensity = 0;
    // The intensity before the ceiling, which the ramp builds on when this stimulus is counted.
    std::int32_t RampIntensity = 0;
    // Whether the ramp raised the chosen intensity.
    bool RampedUp = false;
    // The ceiling, when it held the intensity down.
    std::optional<std::int32_t> HeldToCeiling;
    // Why nothing is sent; none when a pause swallowed the match (those are counted, not logged one by
    // one) or when it sends.
    std::optional<TSkipReason> Skipped;
    // Set by counting: the cap this stimulus used up, and the count itself.
    std::optional<TCapReached> CapReached;
    std::optional<TCountedSend> Counted;
};

// Decides for each match whether a stimulus is sent and how strong it is: cooldown, hourly and daily caps,
// intensity ramp, ceiling and pause. Asked once per match on one thread; test stimuli never come here.
//
// Two clocks, because the user may set the wall clock (or have it set) at any time: every length - the
// cooldown, the caps' hour and day, the ramp's minutes, the pause - is measured on the steady clock, which
// only runs forward, so no change of the wall clock ends a limit early or holds it longer than its length.
// The wall clock only names times: the end of a pause for the user, and the times of the stimuli that the
// settings file keeps so that a restart gives neither the caps nor the cooldown a fresh start.
class TGuardRails {
public:
    using TSteadyTime = std::chrono::steady_clock::time_point;
    using TWallTime = std::chrono::system_clock::time_point;
    using TSteadyClock = std::function<TSteadyTime()>;
    using TWallClock = std::function<TWallTime()>;

    explicit TGuardRails(TGuardRailOptions Options = {},
                         TSteadyClock SteadyClock = &std::chrono::steady_clock::now,
                         TWallClock WallClock = &std::chrono::system_clock::now);

    const TGuardRailOptions& Options() const { return CurrentOptions; }
    // New limits apply from the next match; the stimuli already sent keep counting against the caps.
    void SetOptions(const TGuardRailOptions& Options);

    // The times (seconds since 1970 on the wall clock as it reads now) of the stimuli sent in the last 24
    // hours, oldest first: what the settings file keeps so that a restart does not reset the caps. Each is
    // the wall clock's now less the time gone by since, rounded up, so the saved times never free a slot
    // early.
    std::vector<std::int64_t> RecentSends() const;
    // Takes the times an earlier run kept, in any order. A time later than now counts as now: the wall clock
    // may have been set back since. Times older than a day are dropped; times before 2000 or more than a
    // day ahead cannot be right and are ignored.
    void SetRecentSends(const std::vector<std::int64_t>& Seconds);
    // The time (seconds since 1970, as RecentSends) of the last stimulus sent because of a match, kept so
    // that a restart does not end the cooldown; none before the first.
    std::optional<std::int64_t> LastSend() const;
    // Takes the time an earlier run kept, read as SetRecentSends reads its times; the cooldown counts from
    // the later of it and the last of the recent sends. The ramp starts afresh after a restart.
    void SetLastSend(std::int64_t Seconds);

    // The answer for a match now, with ChosenIntensity (1-100) the user's choice. A stimulus that is sent
    // is counted at once.
    TGuardVerdict Match(std::int32_t ChosenIntensity);
    // The same answer without counting the stimulus, for one that may still be called off (a zap that
    // waits for its warning); Count it when it is sent. A match swallowed by a pause counts as one.
    TGuardVerdict Decide(std::int32_t ChosenIntensity);
    // Counts a stimulus that Decide allowed as sent now; tells in Verdict.CapReached when it used up a cap.
    // Ramp: whether the ramp builds on this stimulus from now on (a warning whose zap was called off does
    // not raise the next one).
    void Count(TGuardVerdict& Verdict, bool Ramp = true);
    // Takes back the stimulus Verdict counted: it surely reached no shocker (the host was not found, the
    // service refused it), so it holds back no later match. The cooldown goes back to the stimulus before,
    // unless another was counted since.
    void Uncount(const TGuardVerdict& Verdict);
    // A zap that waited for its counted warning went out now: the cooldown counts from it and the ramp
    // builds on it; the caps counted it with its warning.
    void RampFrom(const TGuardVerdict& Verdict);

    // Sends nothing for Length from now; a pause already on is moved.
    void Pause(std::chrono::steady_clock::duration Length);
    // The same, for a pause given by its end on the wall clock: it lasts from now until then as the wall
    // clock reads now.
    void Pause(TWallTime Until);
    bool Paused() const { return PausedUntil.has_value(); }
    // The end of the pause on the wall clock as it read when the pause began, to show to the user.
    std::optional<TWallTime> PauseEnd() const;
    // How long the pause still lasts (zero once it is due), for a timer that ends it.
    std::optional<std::chrono::steady_clock::duration> PauseLeft() const;
    // Ends the pause now, when one is on, and returns how many matches it swallowed.
    std::optional<int> Resume();
    // Ends the pause when its time has come; what Match does first.
    std::optional<int> EndPauseIfDue();

private:
    TGuardRailOptions CurrentOptions;
    TSteadyClock SteadyClock;
    TWallClock WallClock;
    // Times of the stimuli sent because of a match within the last day, oldest first.
    std::vector<TSteadyTime> Sends;
    // The last stimulus sent, for the cooldown and the ramp, and its intensity before the ceiling: zero
    // when the ramp has nothing to build on (none sent in this run).
    std::optional<TSteadyTime> LastSendTime;
    std::int32_t LastRampIntensity = 0;
    std::optional<TSteadyTime> PausedUntil;
    TWallTime PauseWallEnd;
    int SwallowedMatches = 0;

    void ForgetOldSends(TSteadyTime Now);
};
