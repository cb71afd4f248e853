#pragma once

#include "devices/ServiceEndpoint.h"
#include "devices/StopSignal.h"

#include <boost/asio/ip/tcp.hpp>

#include <chrono>
#include <vector>

// The addresses of Endpoint's host, each with Endpoint's port. The lookup runs on a detached thread of its
// own ("nk-lookup"), because the system's resolver cannot be interrupted: a network that swallows DNS
// queries would otherwise hold the caller, and whoever waits for the caller, for as long as it likes. This
// returns at Deadline or as soon as Stop is requested; the lookup then goes on alone and its answer is
// dropped.
//
// Raises std::runtime_error with a fragment that reads well after "Could not reach ...: " ("Host not
// found", "The host name lookup timed out"). After a stop request it returns no addresses; the caller
// decides what a stop means.
std::vector<boost::asio::ip::tcp::endpoint> LookUpHost(const ServiceEndpoint& Endpoint,
                                                       std::chrono::steady_clock::time_point Deadline,
                                                       TStopSignal* Stop = nullptr);

// The system's resolver as a THostResolver: blocking, numeric addresses out.
std::vector<std::string> SystemResolve(const std::string& Host);
