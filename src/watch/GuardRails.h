#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// The limits the user sets on stimuli sent because of a match. Zero (or 100 for the ceilings) is off, so a
// default-made value changes nothing.
struct TGuardRailOptions {
    // The least number of seconds between two stimuli sent because of a match.
    int CooldownSeconds = 0;
    // At most this many stimuli in any hour and in any 24 hours.
    int HourlyCap = 0;
    int DailyCap = 0;
    // Each stimulus within RampMinutes of the one before is RampStep points stronger, up to RampCeiling.
    bool Ramp = false;
    int RampMinutes = 0;
    int RampStep = 0;
    int RampCeiling = 100;
    // No stimulus from a match is stronger than this.
    int Ceiling = 100;

    bool RampOn() const { return Ramp && RampMinutes > 0 && RampStep > 0; }
    bool CapsOn() const { return HourlyCap > 0 || DailyCap > 0; }
    bool operator==(const TGuardRailOptions&) const = default;
};

// What to do about one match.
struct TGuardVerdict {
    bool Send = false;
    // The intensity to send, when Send.
    std::int32_t Intensity = 0;
    // Why the intensity differs from the chosen one (" (ramped up from 70)"), for the end of the log line
    // of the stimulus; empty when it does not.
    std::string IntensityNote;
    // A line for the log: why the match was skipped, or that this stimulus used up a cap. May be empty:
    // matches swallowed by a pause are counted, not logged one by one.
    std::string Note;
};

// Decides for each match whether a stimulus is sent and how strong it is: cooldown, hourly and daily caps,
// intensity ramp, ceiling and pause. Asked once per match on one thread; test stimuli never come here.
//
// The clock is the wall clock: the caps count the stimuli of the last hour and day across restarts of the
// program, so their times are kept in the settings file and must mean the same after a restart.
class TGuardRails {
public:
    using TClock = std::function<std::chrono::system_clock::time_point()>;

    explicit TGuardRails(TGuardRailOptions Options = {}, TClock Clock = &std::chrono::system_clock::now);

    const TGuardRailOptions& Options() const { return CurrentOptions; }
    // New limits apply from the next match; the stimuli already sent keep counting against the caps.
    void SetOptions(const TGuardRailOptions& Options);

    // The times (seconds since 1970) of the stimuli sent in the last 24 hours, oldest first: what the
    // settings file keeps so that a restart does not reset the caps.
    std::vector<std::int64_t> RecentSends() const;
    // Takes the times an earlier run kept; those older than a day, in the future or out of order are
    // dropped.
    void SetRecentSends(const std::vector<std::int64_t>& Seconds);

    // The answer for a match now, with ChosenIntensity (1-100) the user's choice. A stimulus that is sent
    // is counted at once.
    TGuardVerdict Match(std::int32_t ChosenIntensity);

    // Sends nothing until Until; a pause already on is moved.
    void Pause(std::chrono::system_clock::time_point Until);
    bool Paused() const { return PausedUntil.has_value(); }
    std::optional<std::chrono::system_clock::time_point> PauseEnd() const { return PausedUntil; }
    // Ends the pause now, when one is on, and returns the log line that says how many matches it
    // swallowed.
    std::optional<std::string> Resume();
    // Ends the pause when its time has come; what Match does first.
    std::optional<std::string> EndPauseIfDue();

private:
    using TTime = std::chrono::system_clock::time_point;

    TGuardRailOptions CurrentOptions;
    TClock Clock;
    // Times of the stimuli sent because of a match within the last day, oldest first.
    std::vector<TTime> Sends;
    // The last stimulus sent and its intensity before the ceiling, for the cooldown and the ramp.
    std::optional<TTime> LastSend;
    std::int32_t LastRampIntensity = 0;
    std::optional<TTime> PausedUntil;
    int SwallowedMatches = 0;

    void ForgetOldSends(TTime Now);
};
