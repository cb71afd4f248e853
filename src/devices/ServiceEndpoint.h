#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Turns a host name into IP addresses in text form ("127.0.0.1", "::1"), blocking; raises with a readable
// message when the name cannot be resolved. It may take as long as the system's resolver likes: callers
// run it on a thread of their own and stop waiting for it at a deadline. Held by a shared pointer, which
// tells one resolver from another: lookups of a host name are shared only among callers of the same one.
using THostResolver = std::shared_ptr<const std::function<std::vector<std::string>(const std::string& Host)>>;

// Where a device finds its service. The product always uses the production values below; tests point
// devices at local fake services with a CA file of their own. Nothing reads these from the environment.
struct ServiceEndpoint {
    std::string Host; // connected to, sent for SNI and checked against the certificate
    std::uint16_t Port = 443;
    std::string CaFile;     // PEM file of trusted roots; empty means the system trust store
    THostResolver Resolver; // null means the system's resolver; tests put in one that never answers
};

inline ServiceEndpoint PavlokApiEndpoint() {
    return {"api.pavlok.com", 443, {}, {}};
}
inline ServiceEndpoint PiShockBrokerEndpoint() {
    return {"broker.pishock.com", 443, {}, {}};
}
// The public OpenShock server, used when a shocker names no server of its own.
inline ServiceEndpoint OpenShockApiEndpoint() {
    return {"api.openshock.app", 443, {}, {}};
}

// The endpoints handed through a shocker's CreateDevice to the device it makes.
struct TServiceEndpoints {
    ServiceEndpoint Pavlok = PavlokApiEndpoint();
    ServiceEndpoint PiShock = PiShockBrokerEndpoint();
    // A shocker with a server address of its own takes only the CA file and resolver from this.
    ServiceEndpoint OpenShock = OpenShockApiEndpoint();
};
