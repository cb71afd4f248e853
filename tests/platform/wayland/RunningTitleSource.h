#pragma once

#include "platform/TitleSource.h"

#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

// Runs a title source on a thread of its own, as the engine does, and tells the test when it listens and
// when Run has returned (and with what). Stops and joins it when destroyed.
class TRunningTitleSource {
public:
    TRunningTitleSource(ITitleSource& Source, ITitleSink& Sink) : Source(Source) {
        Thread = std::thread([this, &Sink] {
            std::exception_ptr Failure;
            try {
                this->Source.Run(Sink, [this] { SetPhase(phListening, nullptr); });
            } catch (...) {
                Failure = std::current_exception();
            }
            SetPhase(phEnded, Failure);
        });
    }
    ~TRunningTitleSource() {
        Source.RequestStop();
        Thread.join();
    }
    TRunningTitleSource(const TRunningTitleSource&) = delete;
    TRunningTitleSource& operator=(const TRunningTitleSource&) = delete;

    // True once the source listens; false when Run ended first, or took longer than any healthy start.
    bool WaitListening() {
        std::unique_lock Lock(Mutex);
        Changed.wait_for(Lock, Bound, [this] { return Phase != phStarting; });
        return Phase == phListening;
    }

    // True once Run has returned, within Within; Failure is what it threw, if anything.
    bool WaitEnded(std::chrono::milliseconds Within = Bound) {
        std::unique_lock Lock(Mutex);
        return Changed.wait_for(Lock, Within, [this] { return Phase == phEnded; });
    }
    std::exception_ptr Failure() {
        std::lock_guard Lock(Mutex);
        return Thrown;
    }

private:
    enum TPhase { phStarting, phListening, phEnded };
    static constexpr std::chrono::milliseconds Bound{20000};

    void SetPhase(TPhase NewPhase, std::exception_ptr Failure) {
        {
            std::lock_guard Lock(Mutex);
            Phase = NewPhase;
            Thrown = Failure;
        }
        Changed.notify_all();
    }

    ITitleSource& Source;
    std::mutex Mutex;
    std::condition_variable Changed;
    TPhase Phase = phStarting;
    std::exception_ptr Thrown;
    std::thread Thread;
};
