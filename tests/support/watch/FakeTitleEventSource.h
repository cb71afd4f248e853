#pragma once

#include "watch/TitleEventSource.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

// A desktop without a window system, for watching without a display: the test retitles and closes windows,
// and the watcher's thread receives that as title events, in order, through the sources made here.
class TFakeDesktop : public std::enable_shared_from_this<TFakeDesktop> {
public:
    // A source for one watcher; it reads this desktop's events from the moment its Run starts listening.
    std::unique_ptr<ITitleEventSource> MakeSource();

    // Every top-level window of another program; the watcher sees the change as that window's event.
    void SetTitle(std::uint64_t Window, std::u16string Title);
    void SetTitle(std::uint64_t Window, const std::string& Title);
    void CloseWindow(std::uint64_t Window);
    // The next source's Run raises ETitleWatchUnavailable with Message, as a display that is gone would.
    void MakeUnavailable(std::string Message);

    // Waits until a source listens and has handled every event given so far; false after Timeout.
    bool WaitUntilSeen(std::chrono::milliseconds Timeout = std::chrono::seconds(10));

private:
    class TSource;
    struct TEvent {
        std::uint64_t Window;
        std::optional<std::u16string> Title; // none: the window was closed
    };

    std::mutex Mutex;
    std::condition_variable Changed;
    std::deque<TEvent> Events;
    bool Listening = false;
    bool Handling = false;
    std::optional<std::string> Unavailable;

    void Give(TEvent Event);
};
