#pragma once

#include "devices/ConnectionCheck.h"
#include "devices/PiShockBrokerClient.h"
#include "devices/ServiceEndpoint.h"
#include "devices/StopSignal.h"

#include <string>

// Whether the PiShock broker takes a user name and API key: it opens a connection with them, as the device
// does, sends the PING that leads every connection and waits for the answer. No command goes out.
class TPiShockConnectionCheck : public IConnectionCheck {
public:
    // Of Timings only the connection's deadlines and the reply timeout count.
    TPiShockConnectionCheck(std::string Username, std::string ApiKey,
                            ServiceEndpoint Endpoint = PiShockBrokerEndpoint(), TPiShockTimings Timings = {});

    TConnectionCheckResult Run() override;
    void Abandon() noexcept override { Stop.Request(); }

private:
    TConnectionCheckResult Ask();

    const std::string Username;
    const std::string ApiKey;
    const ServiceEndpoint Endpoint;
    const TPiShockTimings Timings;
    TStopSignal Stop;
};
