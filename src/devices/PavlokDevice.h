#pragma once

#include "devices/DeviceState.h"
#include "devices/HttpsExchange.h"
#include "devices/ServiceEndpoint.h"
#include "devices/StimulusDevice.h"

#include <cstddef>
#include <mutex>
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
    // StateHandler, when given, hears of each stimulus's outcome ("Last stimulus delivered at 14:02") on
    // the calling thread, before the call returns or raises, with the time of day coming from TimeOfDay.
    // Calls that end together tell it one after the other.
    explicit TPavlokDevice(std::string ApiToken, ServiceEndpoint Endpoint = PavlokApiEndpoint(),
                           TPavlokTimings Timings = {}, TDeviceStateHandler StateHandler = {},
                           TTimeOfDayClock TimeOfDay = CurrentTimeOfDay);

    void Zap(std::int32_t Intensity) override;
    void Beep(std::int32_t Intensity) override;
    void Vibrate(std::int32_t Intensity) override;
    void Abandon() noexcept override { Stop.Request(); }

private:
    void PostStimulus(const std::string& StimulusType, std::int32_t Value);
    void Deliver(const std::string& StimulusType, std::int32_t Value);
    // Reason: the error's message when Kind is dsFailed.
    void ReportOutcome(TDeviceStateKind Kind, const std::string& Reason);

    const std::string ApiToken;
    const TPavlokTimings Timings;
    const THttpsExchange Service;
    // Requested by Abandon; every exchange from then on is given up.
    TStopSignal Stop;
    const TDeviceStateHandler StateHandler;
    const TTimeOfDayClock TimeOfDay;
    std::mutex StateLock; // the handler is never called twice at once
};
