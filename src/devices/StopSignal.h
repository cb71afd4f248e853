#pragma once

#include <atomic>
#include <functional>
#include <list>
#include <mutex>

// A stop request that blocking steps of another thread can be woken by. It takes the place of
// std::stop_token and std::stop_callback: ending a callback registration while the request runs that callback
// waits on a semaphore in libstdc++ 12, and the mingw-w64 build of it can miss the release and wait for
// ever. Here that wait is a plain mutex.
class TStopSignal {
public:
    // Runs the wake-up of the registration for as long as it lives, or at once when the stop was requested
    // already. Its destructor waits for a wake-up under way on another thread; so a wake-up must not take a
    // lock that the registering thread holds while it ends the registration.
    class TWakeUp {
    public:
        TWakeUp(TStopSignal& Signal, std::function<void()> Callback);
        ~TWakeUp();
        TWakeUp(const TWakeUp&) = delete;
        TWakeUp& operator=(const TWakeUp&) = delete;

    private:
        TStopSignal& Signal;
        std::list<std::function<void()>>::iterator Entry;
    };

    TStopSignal() = default;
    TStopSignal(const TStopSignal&) = delete;
    TStopSignal& operator=(const TStopSignal&) = delete;

    // Sets the request and runs every registered wake-up, once. Any thread.
    void Request();
    bool Requested() const { return IsRequested.load(); }

private:
    std::atomic<bool> IsRequested{false};
    std::mutex Lock;
    std::list<std::function<void()>> WakeUps;
};
