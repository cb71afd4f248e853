#pragma once

#include "devices/ServiceEndpoint.h"
#include "devices/StimulusDevice.h"

#include <string>

class EPavlokError : public EStimulusDeviceError {
public:
    using EStimulusDeviceError::EStimulusDeviceError;
};

// A Pavlok reached through its HTTPS API: one fresh TLS connection and one POST per stimulus.
class TPavlokDevice : public IStimulusDevice {
public:
    explicit TPavlokDevice(std::string ApiToken, ServiceEndpoint Endpoint = PavlokApiEndpoint());

    void Zap(std::int32_t Intensity) override;
    void Beep(std::int32_t Intensity) override;
    void Vibrate(std::int32_t Intensity) override;

private:
    void PostStimulus(const std::string& StimulusType, std::int32_t Value);

    const std::string ApiToken;
    const ServiceEndpoint Endpoint;
};
