#include "engine/GuardRails.h"

#include <algorithm>
#include <iterator>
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

struct TCap {
    int Limit;
    TSteadyDuration Window;
    bool Hourly;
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
        Count(Verdict);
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
            Verdict.Skipped = TSkipReason{TSkipReason::Cooldown, *LastSendTime + Cooldown - Now, 0};
            return Verdict;
        }
    }

    ForgetOldSends(Now);
    const TCap Caps[] = {{CurrentOptions.HourlyCap, Hour, true}, {CurrentOptions.DailyCap, Day, false}};
    for (const TCap& Cap : Caps) {
        if (Cap.Limit <= 0)
            continue;
        const auto InWindow = std::find_if(Sends.begin(), Sends.end(),
                                           [&](TSteadyTime Sent) { return Sent > Now - Cap.Window; });
        if (Sends.end() - InWindow >= Cap.Limit) {
            // The oldest stimulus that counts is the one whose slot frees first.
            const TSteadyTime Frees = *(Sends.end() - Cap.Limit) + Cap.Window;
            Verdict.Skipped = TSkipReason{Cap.Hourly ? TSkipReason::HourlyCap : TSkipReason::DailyCap,
                                          Frees - Now, Cap.Limit};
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
    if (Verdict.Intensity < RampIntensity)
        Verdict.HeldToCeiling = CurrentOptions.Ceiling;
    Verdict.RampIntensity = RampIntensity;
    return Verdict;
}

void TGuardRails::Count(TGuardVerdict& Verdict, bool Ramp) {
    const TSteadyTime Now = SteadyClock();
    ForgetOldSends(Now);
    Verdict.Counted = TCountedSend{Now, LastSendTime, LastRampIntensity};
    LastSendTime = Now;
    if (Ramp)
        LastRampIntensity = Verdict.RampIntensity;
    Sends.push_back(Now);
    const TCap Caps[] = {{CurrentOptions.HourlyCap, Hour, true}, {CurrentOptions.DailyCap, Day, false}};
    for (const TCap& Cap : Caps) {
        if (Cap.Limit <= 0)
            continue;
        const auto InWindow = std::find_if(Sends.begin(), Sends.end(),
                                           [&](TSteadyTime Sent) { return Sent > Now - Cap.Window; });
        if (Sends.end() - InWindow == Cap.Limit) {
            Verdict.CapReached = TCapReached{Cap.Hourly, Cap.Limit};
            return;
        }
    }
}

void TGuardRails::Uncount(const TGuardVerdict& Verdict) {
    if (!Verdict.Counted)
        return;
    const TCountedSend& Counted = *Verdict.Counted;
    // The latest of equal times: a later count at the same instant keeps its own.
    const auto Found = std::find(Sends.rbegin(), Sends.rend(), Counted.At);
    if (Found != Sends.rend())
        Sends.erase(std::next(Found).base());
    if (LastSendTime == Counted.At) {
        LastSendTime = Counted.LastSendBefore;
        LastRampIntensity = Counted.RampIntensityBefore;
    }
}

void TGuardRails::RampFrom(const TGuardVerdict& Verdict) {
    LastSendTime = SteadyClock();
    LastRampIntensity = Verdict.RampIntensity;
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

std::optional<int> TGuardRails::Resume() {
    if (!PausedUntil)
        return std::nullopt;
    PausedUntil.reset();
    return std::exchange(SwallowedMatches, 0);
}

std::optional<int> TGuardRails::EndPauseIfDue() {
    if (PausedUntil && SteadyClock() >= *PausedUntil)
        return Resume();
    return std::nullopt;
}
