#include "platform/fake/FakeTitleSource.h"

#include "common/TextEncoding.h"

#include <utility>

std::unique_ptr<ITitleSource> TFakeDesktop::MakeSource() {
    return std::make_unique<TFakeTitleSource>(shared_from_this());
}

TTitleSourceSet TFakeDesktop::MakeSources(std::string Description) {
    TTitleSourceSet Set;
    Set.Sources.push_back(MakeSource());
    Set.Description = std::move(Description);
    return Set;
}

void TFakeDesktop::SetTitle(std::uint64_t Window, std::u16string Title) {
    Give({Window, std::move(Title), std::nullopt});
}

void TFakeDesktop::SetTitle(std::uint64_t Window, const std::string& Title) {
    SetTitle(Window, Utf8ToUtf16(Title));
}

void TFakeDesktop::CloseWindow(std::uint64_t Window) {
    Give({Window, std::nullopt, std::nullopt});
}

void TFakeDesktop::Notice(std::string Sentence) {
    Give({0, std::nullopt, std::move(Sentence)});
}

void TFakeDesktop::Fail(std::string Sentence) {
    {
        std::lock_guard Lock(Mutex);
        Failure = std::move(Sentence);
    }
    Changed.notify_all();
}

void TFakeDesktop::Give(TChange Change) {
    {
        std::lock_guard Lock(Mutex);
        Changes.push_back(std::move(Change));
    }
    Changed.notify_all();
}

bool TFakeDesktop::WaitUntilListening(std::chrono::milliseconds Timeout) {
    std::unique_lock Lock(Mutex);
    return Changed.wait_for(Lock, Timeout, [this] { return Listening; });
}

bool TFakeDesktop::WaitUntilSeen(std::chrono::milliseconds Timeout) {
    std::unique_lock Lock(Mutex);
    return Changed.wait_for(Lock, Timeout, [this] { return Listening && Changes.empty() && !Handling; });
}

TFakeTitleSource::TFakeTitleSource(std::shared_ptr<TFakeDesktop> Desktop) : Desktop(std::move(Desktop)) {}

void TFakeTitleSource::Run(ITitleSink& Sink, const std::function<void()>& OnListening) {
    TFakeDesktop& Shared = *Desktop;
    std::unique_lock Lock(Shared.Mutex);
    if (Stop)
        return;
    if (Shared.Failure)
        throw ETitleWatchUnavailable(*std::exchange(Shared.Failure, std::nullopt));
    Lock.unlock();
    OnListening();
    Lock.lock();
    Shared.Listening = true;
    // Under the lock however Run ends.
    struct TNotListening {
        TFakeDesktop& Shared;
        ~TNotListening() {
            Shared.Listening = false;
            Shared.Changed.notify_all();
        }
    } NotListening{Shared};
    for (;;) {
        Shared.Changed.notify_all();
        Shared.Changed.wait(Lock, [&] { return Stop || !Shared.Changes.empty() || Shared.Failure; });
        if (Stop)
            return;
        if (Shared.Changes.empty())
            throw ETitleWatchUnavailable(*std::exchange(Shared.Failure, std::nullopt));
        TFakeDesktop::TChange Change = std::move(Shared.Changes.front());
        Shared.Changes.pop_front();
        Shared.Handling = true;
        Lock.unlock();
        try {
            if (Change.Notice)
                Sink.Notice(*Change.Notice);
            else if (Change.Title)
                Sink.TitleChanged(Change.Window, *Change.Title);
            else
                Sink.WindowGone(Change.Window);
        } catch (...) {
            Lock.lock(); // the guard below needs it
            Shared.Handling = false;
            throw;
        }
        Lock.lock();
        Shared.Handling = false;
    }
}

void TFakeTitleSource::RequestStop() noexcept {
    {
        std::lock_guard Lock(Desktop->Mutex);
        Stop = true;
    }
    Desktop->Changed.notify_all();
}
