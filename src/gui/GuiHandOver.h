#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class QObject;

// Carries actions from any thread to the GUI thread, addressed to one window (Target). The window and every
// worker share it; the window detaches it when it goes, and from then on actions are dropped, so a worker
// that finishes late never reaches a destroyed window.
class TGuiHandOver : public std::enable_shared_from_this<TGuiHandOver> {
public:
    // Create on the GUI thread, which is the thread Target lives in.
    explicit TGuiHandOver(QObject* Target);
    TGuiHandOver(const TGuiHandOver&) = delete;
    TGuiHandOver& operator=(const TGuiHandOver&) = delete;

    // On the GUI thread Action runs at once, inside the call. From any other thread it is queued to the GUI
    // thread and the caller does not wait; actions queued by one thread run in the order of the calls.
    // Actions may use Target: they never run once the hand-over is detached.
    void Post(std::function<void()> Action);

    // Called on the GUI thread by the window before it is destroyed.
    void Detach();

private:
    std::mutex Lock;
    QObject* Target;
    const std::thread::id GuiThread;

    bool IsAttached();
};
