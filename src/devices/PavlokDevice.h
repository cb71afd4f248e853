#pragma once

#include "devices/ServiceEndpoint.h"
#include "devices/StimulusDevice.h"

#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>

namespace boost::asio::ssl {
class context;
}

class EPavlokError : public EStimulusDeviceError {
public:
    using EStimulusDeviceError::EStimulusDeviceError;
};

// The product's values; tests shorten them so a silent server fails fast.
struct TPavlokTimings {
    std::chrono::milliseconds ConnectTimeout{10000};
    std::chrono::milliseconds IoTimeout{10000};
};

// The most of a response body we hold; a bigger answer fails the stimulus.
inline constexpr std::size_t PavlokMaxResponseBody = 1024 * 1024;

// A Pavlok reached through its HTTPS API: one fresh TLS connection and one POST per stimulus, made on the
// calling thread. Any number of calls may run at once; they share only the TLS settings.
class TPavlokDevice : public IStimulusDevice {
public:
    explicit TPavlokDevice(std::string ApiToken, ServiceEndpoint Endpoint = PavlokApiEndpoint(),
                           TPavlokTimings Timings = {});

    void Zap(std::int32_t Intensity) override;
    void Beep(std::int32_t Intensity) override;
    void Vibrate(std::int32_t Intensity) override;

private:
    void PostStimulus(const std::string& StimulusType, std::int32_t Value);
    std::shared_ptr<boost::asio::ssl::context> TlsContext() const;

    const std::string ApiToken;
    const ServiceEndpoint Endpoint;
    const TPavlokTimings Timings;

    // Loading the system's trusted roots takes tens of milliseconds, too long to repeat for every stimulus
    // while watching. Made on first use, so constructing a device does no I/O; a failure is retried.
    mutable std::mutex TlsContextLock;
    mutable std::shared_ptr<boost::asio::ssl::context> CachedTlsContext;
};
