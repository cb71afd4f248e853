#pragma once

#include "devices/HttpsExchange.h"
#include "devices/ServiceEndpoint.h"
#include "devices/StimulusDevice.h"

#include <cstddef>
#include <string>

class EPavlokError : public EStimulusDeviceError {
public:
    using EStimulusDeviceError::EStimulusDeviceError;
};

// The product's values; tests shorten them so a silent server fails fast.
using TPavlokTimings = THttpsTimings;

// The most of a response body we hold; a bigger answer fails the stimulus.
inline constexpr std::size_t PavlokMaxResponseBody = 1024 * 1024;

// A Pavlok reached through its HTTPS API: one fresh TLS connection and one POST per stimulus, made on the
// calling thread. Any number of calls may run at once; they share only the TLS settings and the latest TLS
// session the service offered, which the next connection resumes to skip the full handshake.
class TPavlokDevice : public IStimulusDevice {
public:
    explicit TPavlokDevice(std::string ApiToken, ServiceEndpoint Endpoint = PavlokApiEndpoint(),
                           TPavlokTimings Timings = {});

    void Zap(std::int32_t Intensity) override;
    void Beep(std::int32_t Intensity) override;
    void Vibrate(std::int32_t Intensity) override;

private:
    void PostStimulus(const std::string& StimulusType, std::int32_t Value);

    const std::string ApiToken;
    const TPavlokTimings Timings;
    const THttpsExchange Service;
};
