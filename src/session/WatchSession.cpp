#include "session/WatchSession.h"

#include "common/LocalTime.h"
#include "common/ThreadName.h"
#include "session/StimulusWorker.h"
#include "shockers/ShockerMaximum.h"
#include "watch/WindowTitleWatcher.h"

#include <exception>
#include <utility>

TWatchSession::TWatchSession(TWatchChoices Choices, std::unique_ptr<TGuardRails> GuardRails,
                             TWatchSessionEvents Events, std::unique_ptr<ITitleEventSource> Source,
                             std::chrono::milliseconds PauseLength)
    : Choices(std::move(Choices)), Events(std::move(Events)), PauseLength(PauseLength),
      GuardRails(std::move(GuardRails)), Thread([this] { Execute(); }) {
    try {
        Watcher = std::make_unique<TWindowTitleWatcher>(
            this->Choices.TitleSearchText, [this](TWindowTitleWatcher&) { HandleMatch(); },
            [this](std::function<void()> Action) { Post(std::move(Action)); }, this->Events.Log,
            std::move(Source));
    } catch (...) {
        {
            std::lock_guard Lock(Mutex);
            Stopping = true;
        }
        Wake.notify_all();
        Thread.join();
        throw;
    }
}

TWatchSession::~TWatchSession() {
    {
        std::lock_guard Lock(Mutex);
        Stopping = true;
    }
    Wake.notify_all();
    Thread.join();
    // No queued match can run any more; what the watcher's thread still posts is dropped.
    Watcher.reset();
}

void TWatchSession::Post(std::function<void()> Action) {
    {
        std::lock_guard Lock(Mutex);
        if (Stopping)
            return;
        Actions.push_back(std::move(Action));
    }
    Wake.notify_all();
}

void TWatchSession::Execute() noexcept {
    SetCurrentThreadName("nk-session");
    std::unique_lock Lock(Mutex);
    while (!Stopping) {
        if (!Actions.empty()) {
            std::function<void()> Action = std::move(Actions.front());
            Actions.pop_front();
            Lock.unlock();
            try {
                Action();
            } catch (const std::exception& Error) {
                Log(Error.what());
            } catch (...) {
                Log("A match could not be handled, for a reason the program did not expect.");
            }
            Lock.lock();
        } else if (PauseDeadline && std::chrono::steady_clock::now() >= *PauseDeadline) {
            Lock.unlock();
            EndPause();
            Lock.lock();
        } else if (PauseDeadline) {
            Wake.wait_until(Lock, *PauseDeadline);
        } else {
            Wake.wait(Lock);
        }
    }
}

void TWatchSession::HandleMatch() {
    std::optional<std::string> PauseOver;
    TGuardVerdict Verdict;
    std::optional<std::vector<std::int64_t>> Sends;
    std::optional<std::int64_t> LastSend;
    {
        std::lock_guard Lock(Mutex);
        PauseOver = GuardRails->EndPauseIfDue();
        if (PauseOver)
            PauseDeadline.reset();
        Verdict = GuardRails->Match(Choices.Intensity);
        if (Verdict.Send) {
            Sends = GuardRails->RecentSends();
            LastSend = GuardRails->LastSend();
        }
    }
    if (PauseOver) {
        Log(*PauseOver);
        TellPause(std::nullopt);
    }
    if (Verdict.Send) {
        // The shocker's own maximum holds after the guard rails and the ramp.
        const TStimulusIntensity Sent =
            HoldToMaximum(Choices.ShockerMaximum, Choices.Intensity,
                          {Verdict.Intensity, Verdict.IntensityNote}, Verdict.RampedUp);
        TriggerStimulus(Choices.Device, Choices.StimulusType, Sent.Intensity, Sent.Note, Events.Log);
        // Told at once, so that quitting and starting again does not give the caps a fresh start.
        if (Events.SendsChanged)
            Events.SendsChanged(*Sends, LastSend);
    }
    if (!Verdict.Note.empty())
        Log(Verdict.Note);
}

void TWatchSession::TogglePause() {
    std::optional<std::string> Line;
    std::optional<std::chrono::system_clock::time_point> End;
    {
        std::lock_guard Lock(Mutex);
        if (GuardRails->Paused()) {
            Line = GuardRails->Resume();
            PauseDeadline.reset();
        } else {
            GuardRails->Pause(PauseLength);
            End = GuardRails->PauseEnd();
            PauseDeadline = std::chrono::steady_clock::now() + PauseLength;
            Line = "Paused: matches send nothing until " + FormatClockTime(*End) + ".";
        }
    }
    Wake.notify_all();
    if (Line)
        Log(*Line);
    TellPause(End);
}

void TWatchSession::EndPause() {
    std::optional<std::string> Line;
    {
        std::lock_guard Lock(Mutex);
        PauseDeadline.reset();
        Line = GuardRails->Resume();
    }
    if (Line)
        Log(*Line);
    TellPause(std::nullopt);
}

bool TWatchSession::Paused() const {
    std::lock_guard Lock(Mutex);
    return GuardRails->Paused();
}

void TWatchSession::SetGuardRailOptions(const TGuardRailOptions& Options) {
    std::lock_guard Lock(Mutex);
    GuardRails->SetOptions(Options);
}

void TWatchSession::WaitUntilMatchesHandled() {
    std::mutex Done;
    std::condition_variable Handled;
    bool Reached = false;
    Post([&] {
        std::lock_guard Lock(Done);
        Reached = true;
        Handled.notify_all();
    });
    std::unique_lock Lock(Done);
    // A session that is stopping runs no more actions: then nothing is left to wait for.
    while (!Reached && !Handled.wait_for(Lock, std::chrono::milliseconds(50), [&] { return Reached; })) {
        std::lock_guard State(Mutex);
        if (Stopping)
            return;
    }
}

bool TWatchSession::WaitUntilListening(std::chrono::milliseconds Timeout) {
    return Watcher->WaitUntilListening(Timeout);
}

void TWatchSession::Log(const std::string& Line) const {
    if (Events.Log)
        Events.Log(Line);
}

void TWatchSession::TellPause(std::optional<std::chrono::system_clock::time_point> End) const {
    if (Events.PauseChanged)
        Events.PauseChanged(End);
}
