#pragma once

#include "devices/ServiceEndpoint.h"
#include "devices/StimulusDevice.h"

#include <cstdint>
#include <string>

class EPiShockError : public EStimulusDeviceError {
public:
    using EStimulusDeviceError::EStimulusDeviceError;
};

// A PiShock reached through the broker's secure WebSocket; commands go through a client thread of its own.
class TPiShockDevice : public IStimulusDevice {
public:
    TPiShockDevice(std::string Username, std::string ApiKey, std::int32_t UserId, std::int32_t ClientId,
                   std::int32_t ShockerId, TConnectionProblemHandler ConnectionProblemHandler,
                   ServiceEndpoint Endpoint = PiShockBrokerEndpoint());

    void Zap(std::int32_t Intensity) override;
    void Beep(std::int32_t Intensity) override;
    void Vibrate(std::int32_t Intensity) override;

private:
    const std::int32_t UserId;
    const std::int32_t ClientId;
    const std::int32_t ShockerId;
};
