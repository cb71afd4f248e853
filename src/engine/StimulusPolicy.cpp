#include "engine/StimulusPolicy.h"

#include <algorithm>
#include <utility>

TStimulusPolicy::TStimulusPolicy(TGuardRailOptions Options, std::optional<TZapWarning> Warning,
                                 TSteadyClock SteadyClock, TWallClock WallClock)
    : Rails(Options, std::move(SteadyClock), std::move(WallClock)), Warning(Warning) {}

TIntensity HeldToMaximum(TIntensity Value, std::optional<std::int32_t> Maximum) {
    if (Maximum && Value.Intensity > *Maximum) {
        Value.Intensity = *Maximum;
        Value.HeldToMaximum = Maximum;
    }
    return Value;
}

TIntensity TStimulusPolicy::TestStimulus(std::int32_t Chosen, std::optional<std::int32_t> Maximum) {
    return HeldToMaximum({Chosen, Chosen, false, std::nullopt, std::nullopt}, Maximum);
}

namespace {

TIntensity FromVerdict(std::int32_t Chosen, const TGuardVerdict& Verdict) {
    return {Chosen, Verdict.Intensity, Verdict.RampedUp, Verdict.HeldToCeiling, std::nullopt};
}

std::vector<TIntensity> PerTarget(const TIntensity& Value,
                                  const std::vector<std::optional<std::int32_t>>& Maxima) {
    std::vector<TIntensity> Result;
    for (const auto& Maximum : Maxima)
        Result.push_back(HeldToMaximum(Value, Maximum));
    return Result;
}

} // namespace

TDecision TStimulusPolicy::Match(TStimulusType Stimulus, std::int32_t Chosen,
                                 const std::vector<std::optional<std::int32_t>>& Maxima) {
    TDecision Decision;
    Decision.Stimulus = Stimulus;
    Decision.PauseOver = Rails.EndPauseIfDue();
    Decision.Verdict = Rails.Decide(Chosen);
    Decision.Send = Decision.Verdict.Send;
    Decision.Skipped = Decision.Verdict.Skipped;
    if (!Decision.Send)
        return Decision;
    Decision.Intensities = PerTarget(FromVerdict(Chosen, Decision.Verdict), Maxima);
    const bool Warn = Warning && Stimulus == stZap;
    if (Warn) {
        // The warning is a stimulus from a match like any other: held to the ceiling and each maximum, and
        // it is what the cooldown and the caps count. The ramp builds only on a zap that went out.
        const std::int32_t Ceiling = Rails.Options().Ceiling;
        TIntensity Value{Warning->Intensity, std::min(Warning->Intensity, Ceiling), false, std::nullopt,
                         std::nullopt};
        if (Value.Intensity < Warning->Intensity)
            Value.HeldToCeiling = Ceiling;
        Decision.WarningStimulus = Warning->Stimulus;
        Decision.WarningIntensities = PerTarget(Value, Maxima);
        Decision.WarningDelay = Warning->Delay;
    }
    Rails.Count(Decision.Verdict, !Warn);
    Decision.CapReached = Decision.Verdict.CapReached;
    return Decision;
}

TDecision TStimulusPolicy::ZapAfterWarning(const TDecision& AtMatch,
                                           const std::vector<std::optional<std::int32_t>>& Maxima) {
    TDecision Decision;
    Decision.Stimulus = AtMatch.Stimulus;
    Decision.Verdict = AtMatch.Verdict;
    if (Rails.Paused())
        return Decision;
    // The ceiling may have been lowered during the delay; raising it gives no more than the match had.
    const std::int32_t Ceiling = Rails.Options().Ceiling;
    TGuardVerdict& Verdict = Decision.Verdict;
    Verdict.Intensity = std::min({Verdict.RampIntensity, Ceiling, AtMatch.Verdict.Intensity});
    if (Verdict.Intensity < Verdict.RampIntensity)
        Verdict.HeldToCeiling = std::min(Ceiling, AtMatch.Verdict.Intensity);
    else
        Verdict.HeldToCeiling.reset();
    const std::int32_t Chosen =
        AtMatch.Intensities.empty() ? Verdict.Intensity : AtMatch.Intensities.front().Chosen;
    Decision.Send = true;
    Decision.Intensities = PerTarget(FromVerdict(Chosen, Verdict), Maxima);
    Rails.RampFrom(Verdict);
    return Decision;
}
