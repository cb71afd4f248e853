#include "session/WatchSession.h"

#include "devices/DeviceState.h"
#include "platform/LocalTime.h"
#include "platform/ThreadName.h"
#include "session/StimulusWorker.h"
#include "shockers/ShockerMaximum.h"
#include "watch/WindowTitleWatcher.h"

#include <exception>
#include <utility>

TWatchSession::TWatchSession(TWatchChoices Choices, std::unique_ptr<TGuardRails> GuardRails,
                             TWatchSessionEvents Events, TTitleSourceSet Sources,
                             std::chrono::milliseconds PauseLength)
    : Choices(std::move(Choices)), Events(std::move(Events)), PauseLength(PauseLength),
      GuardRails(std::move(GuardRails)), Thread([this] { Execute(); }) {
    try {
        auto NewWatcher = std::make_unique<TWindowTitleWatcher>(
            this->Choices.TitleSearchText, [this](TWindowTitleWatcher&) { HandleMatch(); },
            [this](std::function<void()> Action) { Post(std::move(Action)); }, this->Events.Log,
            std::move(Sources));
        std::lock_guard Lock(Mutex);
        Watcher = std::move(NewWatcher);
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
    bool ZapWasPending = false;
    {
        std::lock_guard Lock(Mutex);
        Stopping = true;
        ZapWasPending = PendingZap.has_value();
    }
    if (ZapWasPending)
        Log("Zap cancelled: watching stopped.");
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
        } else if (PendingZap && std::chrono::steady_clock::now() >= PendingZap->Deadline) {
            Lock.unlock();
            EndWarning();
            Lock.lock();
        } else if (PauseDeadline && std::chrono::steady_clock::now() >= *PauseDeadline) {
            Lock.unlock();
            EndPause();
            Lock.lock();
        } else if (const auto Deadline = NextDeadline()) {
            Wake.wait_until(Lock, *Deadline);
        } else {
            Wake.wait(Lock);
        }
    }
}

std::optional<std::chrono::steady_clock::time_point> TWatchSession::NextDeadline() const {
    std::optional<std::chrono::steady_clock::time_point> Next = PauseDeadline;
    if (PendingZap && (!Next || PendingZap->Deadline < *Next))
        Next = PendingZap->Deadline;
    return Next;
}

void TWatchSession::HandleMatch() {
    std::optional<std::string> PauseOver;
    TGuardVerdict Verdict;
    std::optional<std::vector<std::int64_t>> Sends;
    std::optional<std::int64_t> LastSend;
    const bool Warn = Choices.WarnBeforeZap && Choices.StimulusType == stZap;
    {
        std::lock_guard Lock(Mutex);
        // The zap under way answers this match already.
        if (PendingZap)
            return;
        PauseOver = GuardRails->EndPauseIfDue();
        if (PauseOver)
            PauseDeadline.reset();
        // A zap after a warning counts only once it goes out: one called off uses up no cap or cooldown.
        Verdict = Warn ? GuardRails->Decide(Choices.Intensity) : GuardRails->Match(Choices.Intensity);
        if (Verdict.Send && Warn) {
            PendingZap =
                TPendingZap{Verdict, std::chrono::steady_clock::now() + Choices.WarnBeforeZap->Delay};
        } else if (Verdict.Send) {
            Sends = GuardRails->RecentSends();
            LastSend = GuardRails->LastSend();
        }
    }
    if (PauseOver) {
        Log(*PauseOver);
        TellPause(std::nullopt);
    }
    if (Verdict.Send && Warn) {
        Wake.notify_all();
        const TZapWarning& Warning = *Choices.WarnBeforeZap;
        const TStimulusIntensity Held =
            HoldToMaximum(Choices.ShockerMaximum, Warning.Intensity, {Warning.Intensity, ""}, false);
        TriggerStimulus(Choices.Device, Warning.Stimulus, Held.Intensity,
                        Held.Note + " as a warning: the zap follows in " + SecondsText(Warning.Delay) +
                            " unless the page is left",
                        Events.Log);
        return;
    }
    if (Verdict.Send) {
        const TStimulusIntensity Sent =
            HoldToMaximum(Choices.ShockerMaximum, Choices.Intensity,
                          {Verdict.Intensity, Verdict.IntensityNote}, Verdict.RampedUp);
        TriggerStimulus(Choices.Device, Choices.StimulusType, Sent.Intensity, Sent.Note, Events.Log);
        // Told at once, so that quitting and starting again gives neither the caps nor the cooldown a fresh
        // start.
        if (Events.SendsChanged)
            Events.SendsChanged(*Sends, LastSend);
    }
    if (!Verdict.Note.empty())
        Log(Verdict.Note);
}

void TWatchSession::EndWarning() {
    std::optional<TPendingZap> Zap;
    bool StillShown = false;
    std::string CapNote;
    std::vector<std::int64_t> Sends;
    std::optional<std::int64_t> LastSend;
    {
        std::lock_guard Lock(Mutex);
        Zap = std::exchange(PendingZap, std::nullopt);
        if (!Zap)
            return;
        StillShown = Watcher && Watcher->AnyWindowShowsText();
        if (StillShown) {
            CapNote = GuardRails->Count(Zap->Verdict);
            Sends = GuardRails->RecentSends();
            LastSend = GuardRails->LastSend();
        }
    }
    if (!StillShown) {
        Log("Zap cancelled: the page was left within " + SecondsText(Choices.WarnBeforeZap->Delay) + ".");
        return;
    }
    const TStimulusIntensity Sent =
        HoldToMaximum(Choices.ShockerMaximum, Choices.Intensity,
                      {Zap->Verdict.Intensity, Zap->Verdict.IntensityNote}, Zap->Verdict.RampedUp);
    TriggerStimulus(Choices.Device, stZap, Sent.Intensity, Sent.Note, Events.Log);
    if (Events.SendsChanged)
        Events.SendsChanged(Sends, LastSend);
    if (!CapNote.empty())
        Log(CapNote);
}

void TWatchSession::TogglePause() {
    std::optional<std::string> Line;
    std::optional<std::chrono::system_clock::time_point> End;
    bool ZapCancelled = false;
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
            ZapCancelled = PendingZap.has_value();
            PendingZap.reset();
        }
    }
    Wake.notify_all();
    if (Line)
        Log(*Line);
    if (ZapCancelled)
        Log("Zap cancelled: matches are paused.");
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
