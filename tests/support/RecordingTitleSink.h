#pragma once

#include "common/TextEncoding.h"
#include "platform/TitleSource.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

// One fact a title source reported: a title (Gone false) or a window that went away (Gone true).
struct TTitleFact {
    std::uint64_t Window = 0;
    std::u16string Title;
    bool Gone = false;

    bool operator==(const TTitleFact&) const = default;
    friend std::ostream& operator<<(std::ostream& Out, const TTitleFact& Fact) {
        Out << "window " << Fact.Window;
        if (Fact.Gone)
            return Out << " gone";
        return Out << " titled \"" << Utf16ToUtf8(Fact.Title) << '"';
    }
};

inline TTitleFact Titled(std::uint64_t Window, std::u16string Title) {
    return {Window, std::move(Title), false};
}
inline TTitleFact Gone(std::uint64_t Window) {
    return {Window, {}, true};
}

// Keeps what a title source reports, in order, for a test on another thread to wait on.
class TRecordingTitleSink : public ITitleSink {
public:
    void TitleChanged(std::uint64_t Window, std::u16string_view Title) override {
        Add({Window, std::u16string(Title), false});
    }
    void WindowGone(std::uint64_t Window) override { Add({Window, {}, true}); }

    // The facts once there are at least Count of them, or all there are when that takes longer than a bound
    // that only a fault reaches.
    std::vector<TTitleFact> WaitForCount(std::size_t Count) {
        return WaitUntil([&](const std::vector<TTitleFact>& Facts) { return Facts.size() >= Count; },
                         std::chrono::seconds(20));
    }

    // The facts once Holds(facts) is true, or when Bound has passed.
    template <typename TPredicate>
    std::vector<TTitleFact> WaitUntil(TPredicate Holds, std::chrono::milliseconds Bound) {
        std::unique_lock Lock(Mutex);
        Changed.wait_for(Lock, Bound, [&] { return Holds(std::as_const(Facts)); });
        return Facts;
    }

    // Waits until Fact has come, then hands over and forgets every fact before it; nullopt (nothing
    // forgotten) after Timeout.
    std::optional<std::vector<TTitleFact>>
    TakeUntil(const TTitleFact& Fact, std::chrono::milliseconds Timeout = std::chrono::seconds(10)) {
        std::unique_lock Lock(Mutex);
        std::vector<TTitleFact>::iterator Found;
        if (!Changed.wait_for(Lock, Timeout, [&] {
                Found = std::find(Facts.begin(), Facts.end(), Fact);
                return Found != Facts.end();
            }))
            return std::nullopt;
        std::vector<TTitleFact> Before(Facts.begin(), Found);
        Facts.erase(Facts.begin(), Found + 1);
        return Before;
    }

private:
    void Add(TTitleFact Fact) {
        {
            std::lock_guard Lock(Mutex);
            Facts.push_back(std::move(Fact));
        }
        Changed.notify_all();
    }

    std::mutex Mutex;
    std::condition_variable Changed;
    std::vector<TTitleFact> Facts;
};
