#pragma once

#include "platform/DesktopNotifier.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

// Notices through the freedesktop notification service (org.freedesktop.Notifications) on the session bus.
// The bus is reached on a thread of the notifier's own, so that a bus or a service that answers slowly or
// not at all never holds up whoever shows a notice; it connects at the first notice, and again after a
// call failed.
class TFreedesktopNotifier : public IDesktopNotifier {
public:
    // CallTimeout bounds each call to the service.
    explicit TFreedesktopNotifier(std::chrono::milliseconds CallTimeout = std::chrono::seconds(2));
    // The notices already shown go out first, each within the call's timeout, until a call fails; then the
    // thread is joined.
    ~TFreedesktopNotifier() override;
    TFreedesktopNotifier(const TFreedesktopNotifier&) = delete;
    TFreedesktopNotifier& operator=(const TFreedesktopNotifier&) = delete;

    void Show(const TDesktopNotice& Notice) override;

private:
    void Run() noexcept;

    const std::chrono::milliseconds CallTimeout;
    std::mutex Mutex;
    std::condition_variable Wake;
    std::deque<TDesktopNotice> Queue;
    bool Stopping = false;
    std::thread Thread;
};
