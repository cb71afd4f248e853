#pragma once

#include "devices/StimulusType.h"
#include "engine/StimulusPolicy.h"

#include <chrono>
#include <string>

// The log's sentences about watching, made from the engine's values in this one place.

// "12 s", "23 min", "2 h 5 min": rounded up, so that a match at the time said is no longer held back.
std::string TimeLeftText(std::chrono::steady_clock::duration Left);

// "Skipped a match: the cooldown has 1 min left."
std::string SkipLine(const TSkipReason& Reason);
// "The hourly cap of 3 answered matches is reached: further matches are skipped until a slot frees."
std::string CapReachedLine(const TCapReached& Cap);
// Said when every stimulus of a match surely failed: it gives its slot of the limits back.
std::string NotCountedLine();
// The end of a stimulus's line that says why it is not the chosen intensity: " (ramped up from 70, held to
// the ceiling of 75)"; empty when it is the chosen one.
std::string IntensityNote(const TIntensity& Intensity);
// "Triggered Zap at intensity 40 (chosen 70, held to the ceiling of 40)".
std::string StimulusLine(TStimulusType Stimulus, const TIntensity& Intensity);
// The line of a warning before a zap, which follows after Delay.
std::string WarningLine(TStimulusType Stimulus, const TIntensity& Intensity, std::chrono::milliseconds Delay);

// Why a zap that waited for its warning was called off.
enum class EZapCancel { PageLeft, Paused, Stopped, WarningFailed };
std::string ZapCancelledLine(EZapCancel Reason, std::chrono::milliseconds Delay);

// "Paused: matches send nothing until 14:32."
std::string PausedLine(std::chrono::system_clock::time_point End);
// "The pause is over; it skipped 2 matches."
std::string PauseOverLine(int Swallowed);

// A stimulus that failed in a way no device describes.
inline constexpr const char* UnexpectedStimulusFailure =
    "The stimulus failed for a reason the program did not expect.";
// A title source ended without saying why.
inline constexpr const char* TitleSourceEndedUnexpectedly =
    "Watching window titles stopped after an unexpected error. Stop and start watching again.";
// A match whose handling failed in a way nothing describes.
inline constexpr const char* MatchFailedUnexpectedly =
    "A match could not be handled, for a reason the program did not expect.";

// Said when a rule's text came up in the same title change as an earlier rule's, which answered it.
std::string PassedOverLine(const std::string& Rule, const std::string& Winner);
// A line about one shocker of a rule that has several: "<shocker>: <line>".
std::string ShockerLine(const std::string& Shocker, const std::string& Line);
