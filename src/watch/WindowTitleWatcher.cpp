#include "watch/WindowTitleWatcher.h"

#include "common/ThreadName.h"

#include <exception>
#include <utility>

TWindowTitleWatcher::TWindowTitleWatcher(std::u16string TitleSearchText, TMatchNotification OnMatch,
                                         TGuiActionQueue GuiQueue, TWatchProblemHandler OnProblem,
                                         std::unique_ptr<ITitleEventSource> Source)
    : TitleSearchText(std::move(TitleSearchText)), Matcher(this->TitleSearchText),
      GuiQueue(std::move(GuiQueue)), OnProblem(std::move(OnProblem)),
      Target(std::make_shared<TNotificationTarget>(this, std::move(OnMatch))), EventSource(std::move(Source)),
      Thread([this] { Execute(); }) {}

TWindowTitleWatcher::~TWindowTitleWatcher() {
    EventSource->RequestStop();
    Thread.join();
    // Notifications already queued to the GUI thread find no watcher any more and do nothing.
    Target->Watcher.store(nullptr);
}

bool TWindowTitleWatcher::WaitUntilListening(std::chrono::milliseconds Timeout) {
    std::unique_lock Lock(PhaseMutex);
    PhaseChanged.wait_for(Lock, Timeout, [this] { return Listening || Ended; });
    return Listening;
}

void TWindowTitleWatcher::SetPhase(bool NowListening, bool NowEnded) {
    {
        std::lock_guard Lock(PhaseMutex);
        Listening = NowListening;
        Ended = NowEnded;
    }
    PhaseChanged.notify_all();
}

void TWindowTitleWatcher::Execute() noexcept {
    SetCurrentThreadName("nk-watch");
    std::string Problem;
    try {
        EventSource->Run(
            Matcher, [this] { QueueNotifyMatch(); },
            [this](const std::string& Notice) {
                SetPhase(true, false);
                if (!Notice.empty() && OnProblem)
                    OnProblem(Notice);
            });
    } catch (const std::exception& Error) {
        Problem = Error.what();
    } catch (...) {
        Problem = "Watching window titles stopped after an unexpected error. Stop and start watching again.";
    }
    SetPhase(false, true);
    if (!Problem.empty() && OnProblem) {
        try {
            OnProblem(Problem);
        } catch (...) {
            // Nobody left to tell.
        }
    }
}

void TWindowTitleWatcher::QueueNotifyMatch() {
    GuiQueue([Target = Target] {
        if (TWindowTitleWatcher* Watcher = Target->Watcher.load(); Watcher != nullptr && Target->OnMatch)
            Target->OnMatch(*Watcher);
    });
}
