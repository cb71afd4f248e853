#pragma once

#include "devices/PiShockBrokerClient.h"
#include "devices/PiShockError.h"
#include "devices/ServiceEndpoint.h"
#include "devices/StimulusDevice.h"
#include "devices/StimulusType.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// The broker's operations; the ordinal indexes OperationCodes, the letter each is sent as.
enum TOperation { opShock = 0, opVibrate = 1, opBeep = 2 };

inline constexpr std::array<std::string_view, 3> OperationCodes{"s", "v", "b"};

// A PiShock reached through the broker's secure WebSocket; commands go through a client thread of its own,
// which starts connecting as soon as the device exists. Releasing the last reference stops that thread and
// waits for it; a connection attempt under way is cut short. The state handler hears of the connection's
// changes on that thread (see TPiShockBrokerClient).
class TPiShockDevice : public IStimulusDevice, public IQueuedStimulusDevice {
public:
    TPiShockDevice(std::string Username, std::string ApiKey, std::int32_t UserId, std::int32_t ClientId,
                   std::int32_t ShockerId, TConnectionProblemHandler ConnectionProblemHandler,
                   ServiceEndpoint Endpoint = PiShockBrokerEndpoint(), TPiShockTimings Timings = {},
                   TDeviceStateHandler StateHandler = {});

    void Zap(std::int32_t Intensity) override;
    void Beep(std::int32_t Intensity) override;
    void Vibrate(std::int32_t Intensity) override;
    // Hands the command to the client thread at once.
    void Queue(TStimulusType StimulusType, std::int32_t Intensity, TDone Done) override;

    // The PUBLISH command for this device's shocker, in the one-line text the broker receives.
    std::string BuildPublishMessage(TOperation Operation, std::int32_t Intensity) const;

private:
    void Perform(TOperation Operation, std::int32_t Intensity);

    const std::int32_t UserId;
    const std::int32_t ClientId;
    const std::int32_t ShockerId;
    // Holds the user name and API key; the device keeps neither.
    const std::unique_ptr<TPiShockBrokerClient> BrokerClient;
};
