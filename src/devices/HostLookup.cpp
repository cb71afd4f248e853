#include "devices/HostLookup.h"

#include "common/ThreadName.h"
#include "devices/TlsClient.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/address.hpp>
#include <boost/system/system_error.hpp>

#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

namespace {

// Shared by the waiting caller and the lookup thread, so whichever finishes last frees it.
struct TLookupState {
    std::mutex Lock;
    std::condition_variable Answered;
    std::optional<std::vector<std::string>> Addresses;
    std::string Failure;
};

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

    auto State = std::make_shared<TLookupState>();
    THostResolver Resolver = Endpoint.Resolver ? Endpoint.Resolver : THostResolver(SystemResolve);
    std::thread([State, Resolver = std::move(Resolver), Host = Endpoint.Host] {
        SetCurrentThreadName("nk-lookup");
        std::vector<std::string> Addresses;
        std::string Failure;
        try {
            Addresses = Resolver(Host);
            if (Addresses.empty())
                Failure = "Host not found";
        } catch (const std::exception& Error) {
            Failure = Error.what();
        } catch (...) {
            Failure = "Host not found";
        }
        try {
            std::lock_guard Guard(State->Lock);
            State->Addresses = std::move(Addresses);
            State->Failure = std::move(Failure);
            State->Answered.notify_all();
        } catch (...) {
            // Nothing may leave the thread; the caller runs into its deadline.
        }
    }).detach();

    // Made before the lock is taken, so that it ends after the lock is released: its wake-up takes the lock.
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
