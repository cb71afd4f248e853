#include "engine/EngineText.h"

#include "devices/DeviceState.h"
#include "platform/LocalTime.h"

std::string TimeLeftText(std::chrono::steady_clock::duration Left) {
    const auto Seconds = std::chrono::ceil<std::chrono::seconds>(Left).count();
    if (Seconds < 60)
        return std::to_string(Seconds) + " s";
    const auto Minutes = (Seconds + 59) / 60;
    if (Minutes < 60)
        return std::to_string(Minutes) + " min";
    return std::to_string(Minutes / 60) + " h " + std::to_string(Minutes % 60) + " min";
}

namespace {

// The caps count matches, not stimuli: a rule with several shockers answers one match, the person is one.
std::string CapText(bool Hourly, int Limit) {
    return std::string(Hourly ? "hourly" : "daily") + " cap of " + std::to_string(Limit) +
           (Limit == 1 ? " answered match" : " answered matches");
}

} // namespace

std::string SkipLine(const TSkipReason& Reason) {
    if (Reason.Kind == TSkipReason::Cooldown)
        return "Skipped a match: the cooldown has " + TimeLeftText(Reason.Left) + " left.";
    return "Skipped a match: the " + CapText(Reason.Kind == TSkipReason::HourlyCap, Reason.Limit) +
           " is reached; the next is allowed in " + TimeLeftText(Reason.Left) + ".";
}

std::string CapReachedLine(const TCapReached& Cap) {
    return "The " + CapText(Cap.Hourly, Cap.Limit) +
           " is reached: further matches are skipped until a slot frees.";
}

std::string NotCountedLine() {
    return "The match does not count against the limits: nothing of it reached a shocker.";
}

std::string IntensityNote(const TIntensity& Value) {
    const std::string From =
        (Value.RampedUp ? " (ramped up from " : " (chosen ") + std::to_string(Value.Chosen);
    // The maximum, when it holds the stimulus down, is what sets the intensity; the ceiling then goes
    // unsaid.
    if (Value.HeldToMaximum)
        return From + ", held to this shocker's maximum of " + std::to_string(*Value.HeldToMaximum) + ")";
    if (Value.HeldToCeiling)
        return From + ", held to the ceiling of " + std::to_string(*Value.HeldToCeiling) + ")";
    if (Value.RampedUp)
        return From + ")";
    return {};
}

std::string StimulusLine(TStimulusType Stimulus, const TIntensity& Value) {
    return "Triggered " + std::string(StimulusTypeNames.at(Stimulus)) + " at intensity " +
           std::to_string(Value.Intensity) + IntensityNote(Value);
}

std::string WarningLine(TStimulusType Stimulus, const TIntensity& Value, std::chrono::milliseconds Delay) {
    return StimulusLine(Stimulus, Value) + " as a warning: the zap follows in " + SecondsText(Delay) +
           " unless the page is left";
}

std::string ZapCancelledLine(EZapCancel Reason, std::chrono::milliseconds Delay) {
    switch (Reason) {
    case EZapCancel::PageLeft:
        return "Zap cancelled: the page was left within " + SecondsText(Delay) + ".";
    case EZapCancel::Paused:
        return "Zap cancelled: matches are paused.";
    case EZapCancel::Stopped:
        return "Zap cancelled: watching stopped.";
    case EZapCancel::WarningFailed:
        return "Zap cancelled: the warning could not be sent.";
    }
    return {};
}

std::string PausedLine(std::chrono::system_clock::time_point End) {
    return "Paused: matches send nothing until " + FormatClockTime(End) + ".";
}

std::string PauseOverLine(int Swallowed) {
    if (Swallowed == 0)
        return "The pause is over; no match came during it.";
    return "The pause is over; it skipped " + std::to_string(Swallowed) +
           (Swallowed == 1 ? " match." : " matches.");
}

std::string PassedOverLine(const std::string& Rule, const std::string& Winner) {
    return "\"" + Rule + "\" was passed over: \"" + Winner + "\" answered the same title change.";
}

std::string ShockerLine(const std::string& Shocker, const std::string& Line) {
    return Shocker + ": " + Line;
}
