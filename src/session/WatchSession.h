#pragma once

#include "devices/StimulusDevice.h"
#include "devices/StimulusType.h"
#include "platform/TitleSources.h"
#include "watch/GuardRails.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class TWindowTitleWatcher;

// A warning sent before each zap from a match, which then waits; the zap follows only if a watched window
// still shows the text when the delay is over.
struct TZapWarning {
    TStimulusType Stimulus = stVibrate;
    std::int32_t Intensity = 50;
    std::chrono::milliseconds Delay{5000};
};

// The choices a session is started with; they hold until it stops.
struct TWatchChoices {
    std::shared_ptr<IStimulusDevice> Device;
    TStimulusType StimulusType = stVibrate;
    std::int32_t Intensity = 70;
    // Not empty; trimmed by whoever asked for it.
    std::u16string TitleSearchText;
    // The shocker's own maximum intensity, which holds after the guard rails; none when it has none.
    std::optional<std::int32_t> ShockerMaximum;
    // None: zaps are sent at once, as every other stimulus.
    std::optional<TZapWarning> WarnBeforeZap;
};

// What a session tells whoever shows it. Each may be empty.
struct TWatchSessionEvents {
    // A finished line for the log. Any thread, stimulus workers included, also after the session ended.
    TConnectionProblemHandler Log;
    // The pause began or ended (nullopt); the wall-clock time it ends. On the thread that paused or resumed,
    // or on the session's thread when the pause ran out.
    std::function<void(std::optional<std::chrono::system_clock::time_point> PauseEnd)> PauseChanged;
    // A stimulus from a match was counted: the times the caps count now and the last one's (seconds since
    // 1970, oldest first), for keeping across restarts. On the session's thread.
    std::function<void(const std::vector<std::int64_t>& Sends, std::optional<std::int64_t> LastSend)>
        SendsChanged;
};

// Watching, from start to stop: the title watcher, the device, the guard rails and their pause, and the
// stimulus workers, with the choices taken at the start. A match goes from the watcher to the session's own
// thread, which asks the guard rails and starts the stimulus; whoever shows the session only hears of it
// through the events. Create and destroy it on one thread; TogglePause and SetGuardRailOptions may be
// called from there while it runs.
class TWatchSession {
public:
    static constexpr std::chrono::minutes DefaultPauseLength{15};

    // Starts watching at once, through the first of Sources (ChooseTitleSources, or a fake in tests).
    TWatchSession(TWatchChoices Choices, std::unique_ptr<TGuardRails> GuardRails, TWatchSessionEvents Events,
                  TTitleSourceSet Sources, std::chrono::milliseconds PauseLength = DefaultPauseLength);
    // Stops watching and waits for the session's thread, not for stimuli under way: those keep their own
    // reference to the device. No event but Log lines of those stimuli comes after this returns.
    ~TWatchSession();
    TWatchSession(const TWatchSession&) = delete;
    TWatchSession& operator=(const TWatchSession&) = delete;

    // Pauses matches for the pause's length, or ends the pause that is on; logs it and tells PauseChanged.
    void TogglePause();
    bool Paused() const;
    // New limits apply from the next match; the stimuli already sent keep counting against the caps.
    void SetGuardRailOptions(const TGuardRailOptions& Options);

    // Returns once every match the watcher reported before the call has been decided (or the session is
    // stopping). Tests use it to know that a match that sent nothing was seen.
    void WaitUntilMatchesHandled();

    // Waits until every title change from now on will be seen; false when that did not happen within
    // Timeout, or never will.
    bool WaitUntilListening(std::chrono::milliseconds Timeout);

private:
    const TWatchChoices Choices;
    const TWatchSessionEvents Events;
    const std::chrono::milliseconds PauseLength;

    mutable std::mutex Mutex;
    std::condition_variable Wake;
    std::deque<std::function<void()>> Actions;
    bool Stopping = false;
    std::unique_ptr<TGuardRails> GuardRails;
    // When the pause runs out on the monotonic clock, so that moving the wall clock neither ends it early
    // nor holds it longer.
    std::optional<std::chrono::steady_clock::time_point> PauseDeadline;
    // A zap whose warning went out, waiting for its delay; the guard rails have not counted it yet.
    struct TPendingZap {
        TGuardVerdict Verdict;
        std::chrono::steady_clock::time_point Deadline;
    };
    std::optional<TPendingZap> PendingZap;

    std::thread Thread;
    // Made after the thread, whose queue takes its notifications; destroyed once that thread ended. Set
    // under Mutex, since the thread asks it whether the text is still shown.
    std::unique_ptr<TWindowTitleWatcher> Watcher;

    void Execute() noexcept;
    void Post(std::function<void()> Action);
    void HandleMatch();
    void EndPause();
    // The pending zap's delay is over: sent when a watched window still shows the text, else called off.
    void EndWarning();
    std::optional<std::chrono::steady_clock::time_point> NextDeadline() const;
    void Log(const std::string& Line) const;
    void TellPause(std::optional<std::chrono::system_clock::time_point> End) const;
};
