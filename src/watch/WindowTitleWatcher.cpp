#include "watch/WindowTitleWatcher.h"

#include "platform/ThreadName.h"

#include <exception>
#include <stdexcept>
#include <utility>

namespace {

std::unique_ptr<ITitleSource> FirstSource(TTitleSourceSet& Sources) {
    if (Sources.Sources.empty())
        throw std::invalid_argument("A window-title watcher needs a title source.");
    return std::move(Sources.Sources.front());
}

} // namespace

TWindowTitleWatcher::TWindowTitleWatcher(std::u16string TitleSearchText, TMatchNotification OnMatch,
                                         TGuiActionQueue GuiQueue, TWatchProblemHandler OnProblem,
                                         TTitleSourceSet Sources)
    : TitleSearchText(std::move(TitleSearchText)), Matcher(this->TitleSearchText),
      GuiQueue(std::move(GuiQueue)), OnProblem(std::move(OnProblem)),
      Target(std::make_shared<TNotificationTarget>(this, std::move(OnMatch))), Source(FirstSource(Sources)),
      Description(std::move(Sources.Description)), Thread([this] { Execute(); }) {}

TWindowTitleWatcher::~TWindowTitleWatcher() {
    Source->RequestStop();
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
        TMatchingSink Sink(*this);
        Source->Run(Sink, [this] {
            SetPhase(true, false);
            if (!Description.empty() && OnProblem)
                OnProblem(Description);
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

void TWindowTitleWatcher::TMatchingSink::TitleChanged(std::uint64_t Window, std::u16string_view Title) {
    if (Watcher.Matcher.TitleChanged(Window, true, Title))
        Watcher.QueueNotifyMatch();
}

void TWindowTitleWatcher::TMatchingSink::WindowGone(std::uint64_t Window) {
    Watcher.Matcher.WindowDestroyed(Window);
}

void TWindowTitleWatcher::QueueNotifyMatch() {
    GuiQueue([Target = Target] {
        if (TWindowTitleWatcher* Watcher = Target->Watcher.load(); Watcher != nullptr && Target->OnMatch)
            Target->OnMatch(*Watcher);
    });
}
