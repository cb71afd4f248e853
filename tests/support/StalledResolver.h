#pragma once

#include "devices/ServiceEndpoint.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

// A name resolver that never answers, as on a network that swallows DNS queries, until the test lets it go
// (at the latest when this object is destroyed, so no lookup thread outlives the test). Counts the lookups
// that reached it. Each object is a resolver of its own: lookups through another never join its lookups.
class TStalledResolver {
public:
    TStalledResolver() : State(std::make_shared<TState>()), Shared(MakeResolver(State)) {}
    ~TStalledResolver() { Release(); }
    TStalledResolver(const TStalledResolver&) = delete;
    TStalledResolver& operator=(const TStalledResolver&) = delete;

    // The same resolver every time.
    THostResolver Resolver() const { return Shared; }

    // True once Count lookups are under way.
    bool WaitUntilAsked(std::size_t Count, std::chrono::milliseconds Timeout) const {
        std::unique_lock Guard(State->Lock);
        return State->Changed.wait_for(Guard, Timeout, [&] { return State->Asked >= Count; });
    }

    std::size_t Asked() const {
        std::lock_guard Guard(State->Lock);
        return State->Asked;
    }

    // Every lookup under way, and every later one, answers Addresses at once, or "Host not found" when
    // there are none.
    void Release(std::vector<std::string> Addresses = {}) {
        std::lock_guard Guard(State->Lock);
        if (State->Released)
            return;
        State->Answer = std::move(Addresses);
        State->Released = true;
        State->Changed.notify_all();
    }

private:
    struct TState {
        std::mutex Lock;
        std::condition_variable Changed;
        std::size_t Asked = 0;
        bool Released = false;
        std::vector<std::string> Answer;
    };
    static THostResolver MakeResolver(const std::shared_ptr<TState>& State) {
        return std::make_shared<const THostResolver::element_type>(
            [State](const std::string&) -> std::vector<std::string> {
                std::unique_lock Guard(State->Lock);
                ++State->Asked;
                State->Changed.notify_all();
                State->Changed.wait(Guard, [&] { return State->Released; });
                if (State->Answer.empty())
                    throw std::runtime_error("Host not found");
                return State->Answer;
            });
    }

    std::shared_ptr<TState> State;
    THostResolver Shared;
};
