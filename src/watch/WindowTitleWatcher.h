#pragma once

#include "platform/TitleSources.h"
#include "watch/TitleMatcher.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

// A background thread that tells its owner each time the title of a top-level window of another program
// comes to contain a text. It reacts to the window system's own name-change notifications (no polling),
// and only to changes after it started: a window that already shows the text is reported at its next
// change that still shows it.
//
// The owner lives on a thread with a queue of actions (the GUI thread, or a watch session's own thread).
// Notifications are handed over through that queue and never make the watcher thread wait; the ones still
// queued when the watcher is destroyed do nothing. No queued action may run while the watcher is destroyed:
// destroy it on the thread that runs them, or once that thread ran its last.
class TWindowTitleWatcher {
public:
    // Called on the GUI thread for every new match.
    using TMatchNotification = std::function<void(TWindowTitleWatcher& Sender)>;
    // Queues an action to the GUI thread without waiting for it; called from the watcher thread.
    using TGuiActionQueue = std::function<void(std::function<void()> Action)>;
    // Receives one finished line for the user when watching cannot start, has to end, or can see only part
    // of the desktop (the sources' description, once listening); called from the watcher thread.
    using TWatchProblemHandler = std::function<void(const std::string& Message)>;

    // Starts watching for TitleSearchText (not empty) at once, through the first of Sources (not empty).
    TWindowTitleWatcher(std::u16string TitleSearchText, TMatchNotification OnMatch, TGuiActionQueue GuiQueue,
                        TWatchProblemHandler OnProblem, TTitleSourceSet Sources);
    // Stops the thread and waits for it; no notification reaches the owner after this returns.
    ~TWindowTitleWatcher();
    TWindowTitleWatcher(const TWindowTitleWatcher&) = delete;
    TWindowTitleWatcher& operator=(const TWindowTitleWatcher&) = delete;

    const std::u16string& GetTitleSearchText() const { return TitleSearchText; }

    // Waits until every title change from now on will be seen. False when that did not happen within
    // Timeout, or never will because watching could not start.
    bool WaitUntilListening(std::chrono::milliseconds Timeout);

    // Whether a watched window shows the text now, as far as the window system told us. Any thread; no
    // window system call is made.
    bool AnyWindowShowsText() const { return Matcher.AnyWindowShowsText(); }

private:
    // What the queued notifications need; outlives the watcher for as long as one is still queued.
    struct TNotificationTarget {
        TNotificationTarget(TWindowTitleWatcher* Watcher, TMatchNotification OnMatch)
            : Watcher(Watcher), OnMatch(std::move(OnMatch)) {}
        std::atomic<TWindowTitleWatcher*> Watcher;
        TMatchNotification OnMatch;
    };

    // Feeds the source's reports to the matcher, on the watcher thread.
    class TMatchingSink : public ITitleSink {
    public:
        explicit TMatchingSink(TWindowTitleWatcher& Watcher) : Watcher(Watcher) {}
        void TitleChanged(std::uint64_t Window, std::u16string_view Title) override;
        void WindowGone(std::uint64_t Window) override;

    private:
        TWindowTitleWatcher& Watcher;
    };

    void Execute() noexcept;
    void QueueNotifyMatch();
    void SetPhase(bool Listening, bool Ended);

    const std::u16string TitleSearchText;
    TTitleMatcher Matcher;
    TGuiActionQueue GuiQueue;
    TWatchProblemHandler OnProblem;
    std::shared_ptr<TNotificationTarget> Target;
    std::unique_ptr<ITitleSource> Source;
    std::string Description;

    std::mutex PhaseMutex;
    std::condition_variable PhaseChanged;
    bool Listening = false;
    bool Ended = false;

    std::thread Thread; // last: starts when everything above is ready
};
