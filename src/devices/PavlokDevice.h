#pragma once

#include "devices/DeviceState.h"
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
struct ssl_session_st; // OpenSSL's SSL_SESSION

class EPavlokError : public EStimulusDeviceError {
public:
    using EStimulusDeviceError::EStimulusDeviceError;
};

// The product's values; tests shorten them so a silent server fails fast.
struct TPavlokTimings {
    // Looking up the host name and the TCP connect together.
    std::chrono::milliseconds ConnectTimeout{10000};
    std::chrono::milliseconds IoTimeout{10000};
};

// The most of a response body we hold; a bigger answer fails the stimulus.
inline constexpr std::size_t PavlokMaxResponseBody = 1024 * 1024;

// A Pavlok reached through its HTTPS API: one fresh TLS connection and one POST per stimulus, made on the
// calling thread. Any number of calls may run at once; they share only the TLS settings and the latest TLS
// session the service offered, which the next connection resumes to skip the full handshake.
//
// The state handler hears of each stimulus's outcome on the calling thread, before the call returns or
// raises: "Last stimulus delivered at 14:02" or "Last stimulus failed at 14:02: <the error's message>", the
// time of day coming from TimeOfDay. Calls that end together tell it one after the other.
class TPavlokDevice : public IStimulusDevice {
public:
    explicit TPavlokDevice(std::string ApiToken, ServiceEndpoint Endpoint = PavlokApiEndpoint(),
                           TPavlokTimings Timings = {}, TDeviceStateHandler StateHandler = {},
                           TTimeOfDayClock TimeOfDay = CurrentTimeOfDay);

    void Zap(std::int32_t Intensity) override;
    void Beep(std::int32_t Intensity) override;
    void Vibrate(std::int32_t Intensity) override;

private:
    void PostStimulus(const std::string& StimulusType, std::int32_t Value);
    void Deliver(const std::string& StimulusType, std::int32_t Value);
    // Reason: the error's message when Kind is dsFailed.
    void ReportOutcome(TDeviceStateKind Kind, const std::string& Reason);
    std::shared_ptr<boost::asio::ssl::context> TlsContext() const;
    std::shared_ptr<ssl_session_st> ResumableSession() const;
    void KeepSession(std::shared_ptr<ssl_session_st> Session) const;

    const std::string ApiToken;
    const ServiceEndpoint Endpoint;
    const TPavlokTimings Timings;
    const TDeviceStateHandler StateHandler;
    const TTimeOfDayClock TimeOfDay;
    std::mutex StateLock; // the handler is never called twice at once

    // Loading the system's trusted roots takes tens of milliseconds, too long to repeat for every stimulus
    // while watching. Made on first use, so constructing a device does no I/O; a failure is retried.
    mutable std::mutex TlsContextLock;
    mutable std::shared_ptr<boost::asio::ssl::context> CachedTlsContext;
    // Guarded by TlsContextLock too; it belongs to CachedTlsContext, which made it.
    mutable std::shared_ptr<ssl_session_st> LatestSession;
};
