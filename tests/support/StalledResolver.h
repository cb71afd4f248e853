#pragma once

#include "devices/ServiceEndpoint.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

// A name resolver that never answers, as on a network that swallows DNS queries, until the test lets it go
// (at the latest when this object is destroyed, so no lookup thread outlives the test). Counts the lookups
// that reached it.
class TStalledResolver {
public:
    TStalledResolver() : State(std::make_shared<TState>()) {}
    ~TStalledResolver() { Release(); }
    TStalledResolver(const TStalledResolver&) = delete;
    TStalledResolver& operator=(const TStalledResolver&) = delete;

    THostResolver Resolver() const {
        return [State = State](const std::string&) -> std::vector<std::string> {
            std::unique_lock Guard(State->Lock);
            ++State->Asked;
            State->Changed.notify_all();
            State->Changed.wait(Guard, [&] { return State->Released; });
            throw std::runtime_error("Host not found");
        };
    }

    // True once Count lookups are under way.
    bool WaitUntilAsked(std::size_t Count, std::chrono::milliseconds Timeout) const {
        std::unique_lock Guard(State->Lock);
        return State->Changed.wait_for(Guard, Timeout, [&] { return State->Asked >= Count; });
    }

    void Release() {
        std::lock_guard Guard(State->Lock);
        State->Released = true;
        State->Changed.notify_all();
    }

private:
    struct TState {
        std::mutex Lock;
        std::condition_variable Changed;
        std::size_t Asked = 0;
        bool Released = false;
    };
    std::shared_ptr<TState> State;
};
