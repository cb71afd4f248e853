#pragma once

#include "devices/ConnectionCheck.h"
#include "devices/HttpsExchange.h"
#include "devices/ServiceEndpoint.h"
#include "devices/StopSignal.h"

#include <string>

// Whether the Pavlok API accepts a token: it asks for the token's user, the one request of the API that
// needs a valid token and makes the band do nothing.
class TPavlokConnectionCheck : public IConnectionCheck {
public:
    explicit TPavlokConnectionCheck(std::string ApiToken, ServiceEndpoint Endpoint = PavlokApiEndpoint(),
                                    THttpsTimings Timings = {});

    TConnectionCheckResult Run() override;
    void Abandon() noexcept override { Stop.Request(); }

private:
    TConnectionCheckResult Ask();

    const std::string ApiToken;
    const THttpsTimings Timings;
    const THttpsExchange Service;
    TStopSignal Stop;
};
