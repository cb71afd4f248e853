#pragma once

#include "devices/ServiceEndpoint.h"
#include "devices/StopSignal.h"

#include <boost/asio/ip/tcp.hpp>

#include <chrono>
#include <vector>

// The addresses of Endpoint's host, each with Endpoint's port. The lookup runs on a thread of its own
// ("nk-lookup") that nobody waits for, because the system's resolver cannot be interrupted: a network that
// swallows DNS queries would otherwise hold the caller, and whoever waits for the caller, for as long as it
// likes. This returns at Deadline or as soon as Stop is requested; the lookup then goes on alone.
//
// One lookup per host name and resolver is under way at a time: a caller that finds one joins it rather
// than starting another, so a resolver that never answers holds one thread however often it is asked. The
// answer, whenever it comes, goes to every caller then waiting (each with its own port) and is not kept: the
// next caller asks afresh. Callers leave at their own deadline or stop request without disturbing the rest.
//
// Raises std::runtime_error with a fragment that reads well after "Could not reach ...: " ("Host not
// found", "The host name lookup timed out"). After a stop request it returns no addresses; the caller
// decides what a stop means.
std::vector<boost::asio::ip::tcp::endpoint> LookUpHost(const ServiceEndpoint& Endpoint,
                                                       std::chrono::steady_clock::time_point Deadline,
                                                       TStopSignal* Stop = nullptr);

// The system's resolver as a THostResolver: blocking, numeric addresses out.
std::vector<std::string> SystemResolve(const std::string& Host);
