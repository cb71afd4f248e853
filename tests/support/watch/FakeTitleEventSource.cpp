#include "support/watch/FakeTitleEventSource.h"

#include "common/TextEncoding.h"

#include <utility>

class TFakeDesktop::TSource : public ITitleEventSource {
public:
    explicit TSource(std::shared_ptr<TFakeDesktop> Desktop) : Desktop(std::move(Desktop)) {}

    void Run(TTitleMatcher& Matcher, const std::function<void()>& OnNewMatch,
             const std::function<void(const std::string& Notice)>& OnListening) override {
        std::unique_lock Lock(Desktop->Mutex);
        if (Stop)
            return;
        if (Desktop->Unavailable) {
            std::string Message = *std::exchange(Desktop->Unavailable, std::nullopt);
            throw ETitleWatchUnavailable(Message);
        }
        Desktop->Listening = true;
        Lock.unlock();
        OnListening("");
        Lock.lock();
        for (;;) {
            Desktop->Changed.notify_all();
            Desktop->Changed.wait(Lock, [this] { return Stop || !Desktop->Events.empty(); });
            if (Stop)
                break;
            TEvent Event = std::move(Desktop->Events.front());
            Desktop->Events.pop_front();
            Desktop->Handling = true;
            Lock.unlock();
            if (!Event.Title)
                Matcher.WindowDestroyed(Event.Window);
            else if (Matcher.TitleChanged(Event.Window, true, *Event.Title))
                OnNewMatch();
            Lock.lock();
            Desktop->Handling = false;
        }
        Desktop->Listening = false;
    }

    void RequestStop() noexcept override {
        {
            std::lock_guard Lock(Desktop->Mutex);
            Stop = true;
        }
        Desktop->Changed.notify_all();
    }

private:
    std::shared_ptr<TFakeDesktop> Desktop;
    bool Stop = false; // under the desktop's mutex
};

std::unique_ptr<ITitleEventSource> TFakeDesktop::MakeSource() {
    return std::make_unique<TSource>(shared_from_this());
}

void TFakeDesktop::SetTitle(std::uint64_t Window, std::u16string Title) {
    Give({Window, std::move(Title)});
}

void TFakeDesktop::SetTitle(std::uint64_t Window, const std::string& Title) {
    SetTitle(Window, Utf8ToUtf16(Title));
}

void TFakeDesktop::CloseWindow(std::uint64_t Window) {
    Give({Window, std::nullopt});
}

void TFakeDesktop::MakeUnavailable(std::string Message) {
    std::lock_guard Lock(Mutex);
    Unavailable = std::move(Message);
}

void TFakeDesktop::Give(TEvent Event) {
    {
        std::lock_guard Lock(Mutex);
        Events.push_back(std::move(Event));
    }
    Changed.notify_all();
}

bool TFakeDesktop::WaitUntilSeen(std::chrono::milliseconds Timeout) {
    std::unique_lock Lock(Mutex);
    return Changed.wait_for(Lock, Timeout, [this] { return Listening && Events.empty() && !Handling; });
}
