#pragma once

#include "devices/HttpsExchange.h"
#include "devices/ServiceEndpoint.h"
#include "devices/StimulusDevice.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

class EOpenShockError : public EStimulusDeviceError {
public:
    using EStimulusDeviceError::EStimulusDeviceError;
};

// The product's values; tests shorten the timeouts and move the clock by hand.
struct TOpenShockTimings {
    // Looking up the host name and the TCP connect together.
    std::chrono::milliseconds ConnectTimeout{10000};
    std::chrono::milliseconds IoTimeout{10000};
    // What "now" is when the server has asked for a pause.
    std::function<std::chrono::steady_clock::time_point()> Clock = [] {
        return std::chrono::steady_clock::now();
    };
};

// The most of a response body we hold; a bigger answer fails the stimulus.
inline constexpr std::size_t OpenShockMaxResponseBody = 1024 * 1024;
// How long each stimulus lasts, in milliseconds.
inline constexpr std::int32_t OpenShockStimulusDuration = 1000;
// The pause after "too many requests" when the server does not say how long, and the longest we accept:
// the server counts requests per minute.
inline constexpr std::chrono::seconds OpenShockDefaultPause{60};
inline constexpr std::chrono::seconds OpenShockLongestPause{3600};

// Where an OpenShock server address points.
struct TOpenShockServer {
    std::string Host;
    std::uint16_t Port = 443;
    std::string PathPrefix; // "" or "/some/path", without a slash at the end
};

// Address as the user gave it: blank (the public server) or an absolute https URL, whose path is kept as
// a prefix of the API's paths. Raises EOpenShockError, a sentence for the user, for anything else. For a
// blank address the result is the public server's.
TOpenShockServer ParseOpenShockServer(std::string_view Address);

// True when ShockerId, without blanks at its ends, is a shocker id as the platform shows it: a GUID in its
// usual 8-4-4-4-12 form. The device takes no other.
bool IsOpenShockShockerId(std::string_view ShockerId);

// A shocker on the OpenShock platform, reached through its HTTPS API: one fresh TLS connection and one
// control request per stimulus, made on the calling thread, like the Pavlok device. Any number of calls may
// run at once. After the server answered "too many requests" every stimulus is refused, without a request,
// until the pause it asked for has passed.
class TOpenShockDevice : public IStimulusDevice {
public:
    // Server is the address of a self-hosted server, or blank for the public one. Endpoint is where the
    // public server is (tests put a fake there); with a server of its own the device takes only the CA file
    // and the resolver from Endpoint. Raises EOpenShockError when Server or ShockerId is not valid.
    TOpenShockDevice(std::string ApiToken, std::string_view ShockerId, std::string_view Server = {},
                     const ServiceEndpoint& Endpoint = OpenShockApiEndpoint(),
                     TOpenShockTimings Timings = {});

    void Zap(std::int32_t Intensity) override;
    void Beep(std::int32_t Intensity) override;
    void Vibrate(std::int32_t Intensity) override;
    void Abandon() noexcept override { Stop.Request(); }

private:
    // Where the requests go: the server's endpoint and the path its API paths start with.
    struct TPlace {
        ServiceEndpoint Endpoint;
        std::string PathPrefix;
    };
    static TPlace PlaceOf(std::string_view Server, const ServiceEndpoint& Endpoint);
    TOpenShockDevice(std::string ApiToken, std::string ShockerId, TPlace Place, TOpenShockTimings Timings);

    void SendControl(std::string_view Type, std::int32_t Intensity);
    void RefuseWhilePaused() const;
    std::string PauseAfterTooManyRequests(std::string_view RetryAfter);

    const std::string ApiToken;
    const std::string ShockerId;
    const std::string PathPrefix;
    const TOpenShockTimings Timings;
    const THttpsExchange Service;
    // Requested by Abandon; every exchange from then on is given up.
    TStopSignal Stop;

    mutable std::mutex PauseLock;
    std::chrono::steady_clock::time_point PausedUntil{}; // guarded by PauseLock
};
