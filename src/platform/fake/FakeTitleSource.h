#pragma once

#include "platform/TitleSource.h"
#include "platform/TitleSources.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

// A desktop without a window system, for watching without a display. The test, on any thread, retitles and
// closes windows (every one a top-level window of another program) or makes watching fail; the sources made
// here receive that on their Run thread, in order.
class TFakeDesktop : public std::enable_shared_from_this<TFakeDesktop> {
public:
    // A source that reads this desktop's changes, one source running at a time.
    std::unique_ptr<ITitleSource> MakeSource();
    // That source as the only route of a session, with Description as the session's line.
    TTitleSourceSet MakeSources(std::string Description = {});

    void SetTitle(std::uint64_t Window, std::u16string Title);
    void SetTitle(std::uint64_t Window, const std::string& Title);
    void CloseWindow(std::uint64_t Window);
    // The source tells the log Sentence, as when a compositor or extension goes away or comes back.
    void Notice(std::string Sentence);
    // Watching ends with ETitleWatchUnavailable(Sentence), as when the display goes away: the running
    // source's Run throws once the changes given before are handled, or else the next Run before it listens.
    void Fail(std::string Sentence);

    // Waits until a source listens; false after Timeout.
    bool WaitUntilListening(std::chrono::milliseconds Timeout = std::chrono::seconds(10));
    // Waits until a source listens and has handled every change given so far; false after Timeout.
    bool WaitUntilSeen(std::chrono::milliseconds Timeout = std::chrono::seconds(10));

private:
    friend class TFakeTitleSource;
    struct TChange {
        std::uint64_t Window;
        std::optional<std::u16string> Title; // none: the window was closed, or a notice
        std::optional<std::string> Notice;
    };

    std::mutex Mutex;
    std::condition_variable Changed;
    std::deque<TChange> Changes;
    bool Listening = false;
    bool Handling = false;
    std::optional<std::string> Failure;

    void Give(TChange Change);
};

class TFakeTitleSource : public ITitleSource {
public:
    explicit TFakeTitleSource(std::shared_ptr<TFakeDesktop> Desktop);

    std::string Name() const override { return "a fake desktop"; }
    void Run(ITitleSink& Sink, const std::function<void()>& OnListening) override;
    void RequestStop() noexcept override;

private:
    std::shared_ptr<TFakeDesktop> Desktop;
    bool Stop = false; // under the desktop's mutex
};
