#pragma once

#include "devices/ConnectionCheck.h"
#include "devices/HttpsExchange.h"
#include "devices/ServiceEndpoint.h"
#include "devices/StopSignal.h"

#include <string>
#include <string_view>
#include <vector>

// A shocker as the OpenShock API lists it.
struct TOpenShockListedShocker {
    std::string Id;
    std::string Name;
    bool Paused = false;
};

// The shockers in one answer of the API's shocker lists: every object in an array named "shockers" (in any
// letter case), however deep. The user's own hubs hold them at the second level, the hubs shared with the
// user at the third. Raises std::runtime_error when Body is not JSON with a "data" array.
std::vector<TOpenShockListedShocker> ReadOpenShockShockerList(std::string_view Body);

// Whether an OpenShock token works and may use the shocker: it asks for the shockers of the token's
// account, then, when this one is not among them, for those shared with it. Neither request acts on any
// shocker.
class TOpenShockConnectionCheck : public IConnectionCheck {
public:
    // Server and Endpoint as for TOpenShockDevice: blank for the public server at Endpoint, else an https
    // address that takes only the CA file and the resolver from Endpoint. Neither the server address nor the
    // shocker id is checked here: Run says what is wrong with them.
    TOpenShockConnectionCheck(std::string ApiToken, std::string ShockerId, std::string Server = {},
                              ServiceEndpoint Endpoint = OpenShockApiEndpoint(), THttpsTimings Timings = {});

    TConnectionCheckResult Run() override;
    void Abandon() noexcept override { Stop.Request(); }

private:
    TConnectionCheckResult Ask();
    // The shockers the list at Path names; raises std::runtime_error with the sentence for the user when
    // there is no list.
    std::vector<TOpenShockListedShocker> List(const THttpsExchange& Service, const std::string& PathPrefix,
                                              const std::string& Path);

    const std::string ApiToken;
    const std::string ShockerId;
    const std::string Server;
    const ServiceEndpoint Endpoint;
    const THttpsTimings Timings;
    TStopSignal Stop;
};
