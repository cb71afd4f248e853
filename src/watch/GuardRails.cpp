#include "watch/GuardRails.h"

#include <algorithm>
#include <utility>

using namespace std::chrono_literals;

namespace {

using TSteadyTime = TGuardRails::TSteadyTime;
using TWallTime = TGuardRails::TWallTime;
using TSteadyDuration = std::chrono::steady_clock::duration;

constexpr TSteadyDuration Hour = 1h;
constexpr TSteadyDuration Day = 24h;
// 2000-01-01 00:00 UTC: a kept time before it was not written by this program on a clock that was right.
constexpr std::int64_t EarliestKeptSecond = 946'684'800;
constexpr std::int64_t SecondsPerDay = 24 * 3600;

// "12 s", "23 min", "2 h 5 min": rounded up, so that a match at the time said is no longer held back.
std::string TimeLeftText(TSteadyDuration Left) {
    const auto Seconds = std::chrono::ceil<std::chrono::seconds>(Left).count();
    if (Seconds < 60)
        return std::to_string(Seconds) + " s";
    const auto Minutes = (Seconds + 59) / 60;
    if (Minutes < 60)
        return std::to_string(Minutes) + " min";
    return std::to_string(Minutes / 60) + " h " + std::to_string(Minutes % 60) + " min";
}

struct TCap {
    int Limit;
    TSteadyDuration Window;
    const char* Name;
};

// A time on the steady clock as seconds since 1970 on the wall clock, rounded up.
std::int64_t WallSecondsOf(TSteadyTime Time, TSteadyTime SteadyNow, TWallTime WallNow) {
    const TWallTime Wall = WallNow - std::chrono::duration_cast<TWallTime::duration>(SteadyNow - Time);
    return std::chrono::ceil<std::chrono::seconds>(Wall.time_since_epoch()).count();
}

// A kept time on the steady clock, or none when it cannot be right.
std::optional<TSteadyTime> SteadyTimeOf(std::int64_t Seconds, TSteadyTime SteadyNow, TWallTime WallNow) {
    // Checked as plain numbers first: a value anywhere in the 64-bit range must not overflow the conversion
    // to the clocks' finer units.
    const std::int64_t NowSecond =
        std::chrono::floor<std::chrono::seconds>(WallNow.time_since_epoch()).count();
    if (Seconds < EarliestKeptSecond || Seconds > NowSecond + SecondsPerDay)
        return std::nullopt;
    const auto Ago =
        WallNow - TWallTime(std::chrono::duration_cast<TWallTime::duration>(std::chrono::seconds(Seconds)));
    if (Ago <= TWallTime::duration::zero())
        return SteadyNow;
    return SteadyNow - std::chrono::duration_cast<TSteadyDuration>(Ago);
}

} // namespace

TGuardRails::TGuardRails(TGuardRailOptions Options, TSteadyClock SteadyClock, TWallClock WallClock)
    : CurrentOptions(Options), SteadyClock(std::move(SteadyClock)), WallClock(std::move(WallClock)) {}

void TGuardRails::SetOptions(const TGuardRailOptions& Options) {
    CurrentOptions = Options;
}

void TGuardRails::ForgetOldSends(TSteadyTime Now) {
    Sends.erase(Sends.begin(),
                std::find_if(Sends.begin(), Sends.end(), [&](TSteadyTime Sent) { return Sent > Now - Day; }));
}

std::vector<std::int64_t> TGuardRails::RecentSends() const {
    const TSteadyTime SteadyNow = SteadyClock();
    const TWallTime WallNow = WallClock();
    std::vector<std::int64_t> Seconds;
    for (TSteadyTime Sent : Sends)
        if (Sent > SteadyNow - Day)
            Seconds.push_back(WallSecondsOf(Sent, SteadyNow, WallNow));
    return Seconds;
}

void TGuardRails::SetRecentSends(const std::vector<std::int64_t>& Seconds) {
    const TSteadyTime SteadyNow = SteadyClock();
    const TWallTime WallNow = WallClock();
    Sends.clear();
    for (std::int64_t Second : Seconds)
        if (const auto Sent = SteadyTimeOf(Second, SteadyNow, WallNow); Sent && *Sent > SteadyNow - Day)
            Sends.push_back(*Sent);
    std::sort(Sends.begin(), Sends.end());
    if (!Sends.empty() && (!LastSendTime || *LastSendTime < Sends.back()))
        LastSendTime = Sends.back();
}

std::optional<std::int64_t> TGuardRails::LastSend() const {
    if (!LastSendTime)
        return std::nullopt;
    return WallSecondsOf(*LastSendTime, SteadyClock(), WallClock());
}

void TGuardRails::SetLastSend(std::int64_t Seconds) {
    const auto Sent = SteadyTimeOf(Seconds, SteadyClock(), WallClock());
    if (Sent && (!LastSendTime || *LastSendTime < *Sent))
        LastSendTime = Sent;
}

TGuardVerdict TGuardRails::Match(std::int32_t ChosenIntensity) {
    TGuardVerdict Verdict = Decide(ChosenIntensity);
    if (Verdict.Send)
        Verdict.Note = Count(Verdict);
    return Verdict;
}

TGuardVerdict TGuardRails::Decide(std::int32_t ChosenIntensity) {
    const TSteadyTime Now = SteadyClock();
    TGuardVerdict Verdict;
    if (PausedUntil && Now < *PausedUntil) {
        ++SwallowedMatches;
        return Verdict;
    }

    if (CurrentOptions.CooldownSeconds > 0 && LastSendTime) {
        const TSteadyDuration Cooldown = std::chrono::seconds(CurrentOptions.CooldownSeconds);
        if (Now - *LastSendTime < Cooldown) {
            Verdict.Note = "Skipped a match: the cooldown has " +
                           TimeLeftText(*LastSendTime + Cooldown - Now) + " left.";
            return Verdict;
        }
    }

    ForgetOldSends(Now);
    const TCap Caps[] = {{CurrentOptions.HourlyCap, Hour, "hourly"}, {CurrentOptions.DailyCap, Day, "daily"}};
    for (const TCap& Cap : Caps) {
        if (Cap.Limit <= 0)
            continue;
        const auto InWindow = std::find_if(Sends.begin(), Sends.end(),
                                           [&](TSteadyTime Sent) { return Sent > Now - Cap.Window; });
        if (Sends.end() - InWindow >= Cap.Limit) {
            // The oldest stimulus that counts is the one whose slot frees first.
            const TSteadyTime Frees = *(Sends.end() - Cap.Limit) + Cap.Window;
            Verdict.Note = "Skipped a match: the " + std::string(Cap.Name) + " cap of " +
                           std::to_string(Cap.Limit) + " stimuli is reached; the next is allowed in " +
                           TimeLeftText(Frees - Now) + ".";
            return Verdict;
        }
    }

    std::int32_t RampIntensity = ChosenIntensity;
    if (CurrentOptions.RampOn() && LastSendTime && LastRampIntensity > 0 &&
        Now - *LastSendTime <= std::chrono::minutes(CurrentOptions.RampMinutes))
        RampIntensity = std::max(ChosenIntensity, std::min(LastRampIntensity + CurrentOptions.RampStep,
                                                           CurrentOptions.RampCeiling));
    Verdict.Send = true;
    Verdict.RampedUp = RampIntensity > ChosenIntensity;
    Verdict.Intensity = std::min(RampIntensity, CurrentOptions.Ceiling);
    if (RampIntensity > ChosenIntensity && Verdict.Intensity < RampIntensity)
        Verdict.IntensityNote = " (ramped up from " + std::to_string(ChosenIntensity) +
                                ", held to the ceiling of " + std::to_string(CurrentOptions.Ceiling) + ")";
    else if (RampIntensity > ChosenIntensity)
        Verdict.IntensityNote = " (ramped up from " + std::to_string(ChosenIntensity) + ")";
    else if (Verdict.Intensity < ChosenIntensity)
        Verdict.IntensityNote = " (chosen " + std::to_string(ChosenIntensity) + ", held to the ceiling of " +
                                std::to_string(CurrentOptions.Ceiling) + ")";

    Verdict.RampIntensity = RampIntensity;
    return Verdict;
}

std::string TGuardRails::Count(const TGuardVerdict& Verdict) {
    const TSteadyTime Now = SteadyClock();
    ForgetOldSends(Now);
    LastSendTime = Now;
    LastRampIntensity = Verdict.RampIntensity;
    Sends.push_back(Now);
    const TCap Caps[] = {{CurrentOptions.HourlyCap, Hour, "hourly"}, {CurrentOptions.DailyCap, Day, "daily"}};
    for (const TCap& Cap : Caps) {
        if (Cap.Limit <= 0)
            continue;
        const auto InWindow = std::find_if(Sends.begin(), Sends.end(),
                                           [&](TSteadyTime Sent) { return Sent > Now - Cap.Window; });
        if (Sends.end() - InWindow == Cap.Limit)
            return "The " + std::string(Cap.Name) + " cap of " + std::to_string(Cap.Limit) +
                   " stimuli is reached: further matches are skipped until a slot frees.";
    }
    return {};
}

void TGuardRails::Pause(std::chrono::steady_clock::duration Length) {
    Length = std::max(Length, TSteadyDuration::zero());
    PausedUntil = SteadyClock() + Length;
    PauseWallEnd = WallClock() + std::chrono::duration_cast<TWallTime::duration>(Length);
}

void TGuardRails::Pause(TWallTime Until) {
    Pause(std::chrono::duration_cast<TSteadyDuration>(Until - WallClock()));
}

std::optional<TWallTime> TGuardRails::PauseEnd() const {
    if (!PausedUntil)
        return std::nullopt;
    return PauseWallEnd;
}

std::optional<std::chrono::steady_clock::duration> TGuardRails::PauseLeft() const {
    if (!PausedUntil)
        return std::nullopt;
    return std::max(*PausedUntil - SteadyClock(), TSteadyDuration::zero());
}

std::optional<std::string> TGuardRails::Resume() {
    if (!PausedUntil)
        return std::nullopt;
    PausedUntil.reset();
    const int Swallowed = std::exchange(SwallowedMatches, 0);
    if (Swallowed == 0)
        return "The pause is over; no match came during it.";
    return "The pause is over; it skipped " + std::to_string(Swallowed) +
           (Swallowed == 1 ? " match." : " matches.");
}

std::optional<std::string> TGuardRails::EndPauseIfDue() {
    if (PausedUntil && SteadyClock() >= *PausedUntil)
        return Resume();
    return std::nullopt;
}
