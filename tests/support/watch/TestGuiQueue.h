#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

// Stands in for the GUI thread's queue of actions: other threads post, the test thread runs them.
class TTestGuiQueue {
public:
    void Post(std::function<void()> Action) {
        {
            std::lock_guard Lock(Mutex);
            Actions.push_back(std::move(Action));
        }
        Posted.notify_all();
    }

    std::function<void(std::function<void()>)> Poster() {
        return [this](std::function<void()> Action) { Post(std::move(Action)); };
    }

    // Runs queued actions, waiting for more until Done() holds or Timeout passed; returns Done().
    bool RunUntil(const std::function<bool()>& Done, std::chrono::milliseconds Timeout) {
        const auto Deadline = std::chrono::steady_clock::now() + Timeout;
        for (;;) {
            RunPending();
            if (Done())
                return true;
            std::unique_lock Lock(Mutex);
            if (!Posted.wait_until(Lock, Deadline, [this] { return !Actions.empty(); }))
                return Done();
        }
    }

    void RunPending() {
        for (;;) {
            std::function<void()> Action;
            {
                std::lock_guard Lock(Mutex);
                if (Actions.empty())
                    return;
                Action = std::move(Actions.front());
                Actions.pop_front();
            }
            Action();
        }
    }

    std::size_t Pending() {
        std::lock_guard Lock(Mutex);
        return Actions.size();
    }

private:
    std::mutex Mutex;
    std::condition_variable Posted;
    std::deque<std::function<void()>> Actions;
};
