#include "watch/GuardRails.h"

#include <algorithm>
#include <utility>

using namespace std::chrono_literals;

namespace {

using TTime = std::chrono::system_clock::time_point;

constexpr auto Hour = std::chrono::duration_cast<std::chrono::system_clock::duration>(1h);
constexpr auto Day = std::chrono::duration_cast<std::chrono::system_clock::duration>(24h);

// "12 s", "23 min", "2 h 5 min": rounded up, so that a match at the time said is no longer held back.
std::string TimeLeftText(std::chrono::system_clock::duration Left) {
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
    std::chrono::system_clock::duration Window;
    const char* Name;
};

} // namespace

TGuardRails::TGuardRails(TGuardRailOptions Options, TClock Clock)
    : CurrentOptions(Options), Clock(std::move(Clock)) {}

void TGuardRails::SetOptions(const TGuardRailOptions& Options) {
    CurrentOptions = Options;
}

void TGuardRails::ForgetOldSends(TTime Now) {
    Sends.erase(Sends.begin(),
                std::find_if(Sends.begin(), Sends.end(), [&](TTime Sent) { return Sent > Now - Day; }));
}

std::vector<std::int64_t> TGuardRails::RecentSends() const {
    const TTime Now = Clock();
    std::vector<std::int64_t> Seconds;
    for (TTime Sent : Sends)
        if (Sent > Now - Day)
            Seconds.push_back(
                std::chrono::duration_cast<std::chrono::seconds>(Sent.time_since_epoch()).count());
    return Seconds;
}

void TGuardRails::SetRecentSends(const std::vector<std::int64_t>& Seconds) {
    const TTime Now = Clock();
    Sends.clear();
    for (std::int64_t Second : Seconds) {
        const TTime Sent{
            std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::seconds(Second))};
        // A clock set back, or a file edited by hand, must not hold the user back for longer than a day.
        if (Sent > Now - Day && Sent <= Now && (Sends.empty() || Sent >= Sends.back()))
            Sends.push_back(Sent);
    }
}

TGuardVerdict TGuardRails::Match(std::int32_t ChosenIntensity) {
    const TTime Now = Clock();
    TGuardVerdict Verdict;
    if (PausedUntil && Now < *PausedUntil) {
        ++SwallowedMatches;
        return Verdict;
    }

    if (CurrentOptions.CooldownSeconds > 0 && LastSend) {
        const auto Cooldown = std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::seconds(CurrentOptions.CooldownSeconds));
        if (Now - *LastSend < Cooldown) {
            Verdict.Note =
                "Skipped a match: the cooldown has " + TimeLeftText(*LastSend + Cooldown - Now) + " left.";
            return Verdict;
        }
    }

    ForgetOldSends(Now);
    const TCap Caps[] = {{CurrentOptions.HourlyCap, Hour, "hourly"}, {CurrentOptions.DailyCap, Day, "daily"}};
    for (const TCap& Cap : Caps) {
        if (Cap.Limit <= 0)
            continue;
        const auto InWindow =
            std::find_if(Sends.begin(), Sends.end(), [&](TTime Sent) { return Sent > Now - Cap.Window; });
        if (Sends.end() - InWindow >= Cap.Limit) {
            // The oldest stimulus that counts is the one whose slot frees first.
            const TTime Frees = *(Sends.end() - Cap.Limit) + Cap.Window;
            Verdict.Note = "Skipped a match: the " + std::string(Cap.Name) + " cap of " +
                           std::to_string(Cap.Limit) + " stimuli is reached; the next is allowed in " +
                           TimeLeftText(Frees - Now) + ".";
            return Verdict;
        }
    }

    std::int32_t RampIntensity = ChosenIntensity;
    if (CurrentOptions.RampOn() && LastSend &&
        Now - *LastSend <= std::chrono::minutes(CurrentOptions.RampMinutes))
        RampIntensity = std::max(ChosenIntensity, std::min(LastRampIntensity + CurrentOptions.RampStep,
                                                           CurrentOptions.RampCeiling));
    Verdict.Send = true;
    Verdict.Intensity = std::min(RampIntensity, CurrentOptions.Ceiling);
    if (RampIntensity > ChosenIntensity && Verdict.Intensity < RampIntensity)
        Verdict.IntensityNote = " (ramped up from " + std::to_string(ChosenIntensity) +
                                ", held to the ceiling of " + std::to_string(CurrentOptions.Ceiling) + ")";
    else if (RampIntensity > ChosenIntensity)
        Verdict.IntensityNote = " (ramped up from " + std::to_string(ChosenIntensity) + ")";
    else if (Verdict.Intensity < ChosenIntensity)
        Verdict.IntensityNote = " (chosen " + std::to_string(ChosenIntensity) + ", held to the ceiling of " +
                                std::to_string(CurrentOptions.Ceiling) + ")";

    LastSend = Now;
    LastRampIntensity = RampIntensity;
    Sends.push_back(Now);
    for (const TCap& Cap : Caps) {
        if (Cap.Limit <= 0)
            continue;
        const auto InWindow =
            std::find_if(Sends.begin(), Sends.end(), [&](TTime Sent) { return Sent > Now - Cap.Window; });
        if (Sends.end() - InWindow == Cap.Limit) {
            Verdict.Note = "The " + std::string(Cap.Name) + " cap of " + std::to_string(Cap.Limit) +
                           " stimuli is reached: further matches are skipped until a slot frees.";
            break;
        }
    }
    return Verdict;
}

void TGuardRails::Pause(TTime Until) {
    PausedUntil = Until;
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
    if (PausedUntil && Clock() >= *PausedUntil)
        return Resume();
    return std::nullopt;
}
