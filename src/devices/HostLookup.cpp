#include "devices/HostLookup.h"

#include "devices/TlsClient.h"
#include "platform/ThreadName.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/address.hpp>
#include <boost/system/system_error.hpp>

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

namespace {

// One lookup under way, shared by its thread and every caller waiting for it, so whichever finishes last
// frees it.
struct TLookupState {
    std::mutex Lock;
    std::condition_variable Answered;
    std::optional<std::vector<std::string>> Addresses;
    std::string Failure;
};

// The lookups under way, by resolver (null for the system's; its thread holds it, so no other resolver can
// take its address meanwhile) and host name. A caller that finds the name
// there waits for that lookup instead of starting another: on a network that swallows DNS queries, every
// reconnect attempt would otherwise park one more thread in the resolver, for as long as it likes.
class TPendingLookups {
public:
    using TKey = std::pair<const void*, std::string>;

    // The lookup of Key under way, or a new one; Started tells which.
    std::shared_ptr<TLookupState> Join(const TKey& Key, bool& Started) {
        std::lock_guard Guard(Lock);
        const auto Found = Pending.find(Key);
        Started = Found == Pending.end();
        if (!Started)
            return Found->second;
        auto State = std::make_shared<TLookupState>();
        Pending.emplace(Key, State);
        return State;
    }

    // Hands the answer to everyone waiting for State and takes it off the list, in one step under the list's
    // lock: a caller that comes after finds no answered lookup there and starts a fresh one.
    void Answer(const TKey& Key, const std::shared_ptr<TLookupState>& State,
                std::vector<std::string> Addresses, std::string Failure) {
        std::lock_guard Guard(Lock);
        Forget(Key, State);
        std::lock_guard StateGuard(State->Lock);
        State->Addresses = std::move(Addresses);
        State->Failure = std::move(Failure);
        State->Answered.notify_all();
    }

    // Takes a lookup off the list that never got its thread.
    void Abandon(const TKey& Key, const std::shared_ptr<TLookupState>& State) {
        std::lock_guard Guard(Lock);
        Forget(Key, State);
    }

private:
    void Forget(const TKey& Key, const std::shared_ptr<TLookupState>& State) {
        const auto Entry = Pending.find(Key);
        if (Entry != Pending.end() && Entry->second == State)
            Pending.erase(Entry);
    }

    std::mutex Lock;
    std::map<TKey, std::shared_ptr<TLookupState>> Pending;
};

// Never destroyed: a lookup thread may still answer while the program ends.
TPendingLookups& PendingLookups() {
    static auto* Lookups = new TPendingLookups;
    return *Lookups;
}

// Starts the lookup threads, which nobody joins. Each thread detaches itself once it runs: winpthreads can
// lose a thread that its creator detaches while it starts (under Wine it never ran to its end, so its
// lookup never answered and every later caller of that host name timed out).
class TLookupThreads {
public:
    void Start(std::function<void()> Work) {
        std::lock_guard Guard(Lock);
        // The place first, so that nothing can fail once the thread runs.
        Starting.emplace_back();
        try {
            Starting.back() = std::thread([this, Work = std::move(Work)] {
                DetachSelf();
                Work();
            });
        } catch (...) {
            Starting.pop_back();
            throw;
        }
    }

private:
    // Waits, through the lock, until Start has put this thread's handle in place.
    void DetachSelf() {
        std::lock_guard Guard(Lock);
        const auto Self = std::find_if(Starting.begin(), Starting.end(), [](const std::thread& Thread) {
            return Thread.get_id() == std::this_thread::get_id();
        });
        if (Self == Starting.end())
            return;
        Self->detach();
        Starting.erase(Self);
    }

    std::mutex Lock;
    std::list<std::thread> Starting;
};

// Never destroyed, as the list of lookups: a thread may look for its handle while the program ends.
TLookupThreads& LookupThreads() {
    static auto* Threads = new TLookupThreads;
    return *Threads;
}

void StartLookup(const TPendingLookups::TKey& Key, const std::shared_ptr<TLookupState>& State,
                 THostResolver Resolver) {
    LookupThreads().Start([Key, State, Resolver = std::move(Resolver)] {
        SetCurrentThreadName("nk-lookup");
        std::vector<std::string> Addresses;
        std::string Failure;
        try {
            Addresses = Resolver ? (*Resolver)(Key.second) : SystemResolve(Key.second);
            if (Addresses.empty())
                Failure = "Host not found";
        } catch (const std::exception& Error) {
            Failure = Error.what();
        } catch (...) {
            Failure = "Host not found";
        }
        try {
            PendingLookups().Answer(Key, State, std::move(Addresses), std::move(Failure));
        } catch (...) {
            // Nothing may leave the thread; the callers run into their deadlines.
        }
    });
}

} // namespace

std::vector<std::string> SystemResolve(const std::string& Host) {
    asio::io_context Io;
    tcp::resolver Resolver(Io);
    boost::system::error_code Error;
    const auto Results = Resolver.resolve(Host, "", Error);
    if (Error)
        throw std::runtime_error(DescribeNetworkError(Error));
    std::vector<std::string> Addresses;
    for (const auto& Entry : Results)
        Addresses.push_back(Entry.endpoint().address().to_string());
    return Addresses;
}

std::vector<tcp::endpoint> LookUpHost(const ServiceEndpoint& Endpoint,
                                      std::chrono::steady_clock::time_point Deadline, TStopSignal* Stop) {
    // An address needs no lookup, and no thread.
    boost::system::error_code NotAnAddress;
    const auto Literal = asio::ip::make_address(Endpoint.Host, NotAnAddress);
    if (!NotAnAddress)
        return {tcp::endpoint(Literal, Endpoint.Port)};

    // The port plays no part in the lookup, so callers for other ports share it too.
    const TPendingLookups::TKey Key{Endpoint.Resolver.get(), Endpoint.Host};
    bool Started = false;
    const auto State = PendingLookups().Join(Key, Started);
    if (Started) {
        try {
            StartLookup(Key, State, Endpoint.Resolver);
        } catch (...) {
            PendingLookups().Abandon(Key, State);
            throw;
        }
    }

    // Made before the lock is taken, so that it ends after the lock is released: its wake-up takes the lock.
    // It wakes every caller of the lookup, and each looks at its own stop request only.
    std::optional<TStopSignal::TWakeUp> WakeOnStop;
    if (Stop)
        WakeOnStop.emplace(*Stop, [State] {
            std::lock_guard Guard(State->Lock);
            State->Answered.notify_all();
        });
    const auto Stopped = [Stop] { return Stop && Stop->Requested(); };
    std::unique_lock Guard(State->Lock);
    State->Answered.wait_until(Guard, Deadline, [&] { return State->Addresses.has_value() || Stopped(); });
    if (!State->Addresses) {
        if (Stopped())
            return {};
        throw std::runtime_error("The host name lookup timed out");
    }
    if (!State->Failure.empty())
        throw std::runtime_error(State->Failure);
    std::vector<tcp::endpoint> Endpoints;
    for (const std::string& Address : *State->Addresses) {
        boost::system::error_code Unreadable;
        const auto Parsed = asio::ip::make_address(Address, Unreadable);
        if (!Unreadable)
            Endpoints.emplace_back(Parsed, Endpoint.Port);
    }
    if (Endpoints.empty())
        throw std::runtime_error("Host not found");
    return Endpoints;
}
