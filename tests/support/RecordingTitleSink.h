#pragma once

#include "platform/TitleSource.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// Keeps what a title source reports, for a test on another thread to look at.
class TRecordingTitleSink : public ITitleSink {
public:
    struct TReport {
        std::uint64_t Window;
        std::optional<std::u16string> Title; // none: the window is gone
        bool operator==(const TReport&) const = default;
    };

    void TitleChanged(std::uint64_t Window, std::u16string_view Title) override {
        Add({Window, std::u16string(Title)});
    }
    void WindowGone(std::uint64_t Window) override { Add({Window, std::nullopt}); }

    // Waits until Report has come, then hands over and forgets every report before it; nullopt (nothing
    // forgotten) after Timeout.
    std::optional<std::vector<TReport>>
    TakeUntil(const TReport& Report, std::chrono::milliseconds Timeout = std::chrono::seconds(10)) {
        std::unique_lock Lock(Mutex);
        std::vector<TReport>::iterator Found;
        if (!Added.wait_for(Lock, Timeout, [&] {
                Found = std::find(Reports.begin(), Reports.end(), Report);
                return Found != Reports.end();
            }))
            return std::nullopt;
        std::vector<TReport> Before(Reports.begin(), Found);
        Reports.erase(Reports.begin(), Found + 1);
        return Before;
    }

private:
    void Add(TReport Report) {
        {
            std::lock_guard Lock(Mutex);
            Reports.push_back(std::move(Report));
        }
        Added.notify_all();
    }

    std::mutex Mutex;
    std::condition_variable Added;
    std::vector<TReport> Reports;
};
