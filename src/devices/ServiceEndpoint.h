#pragma once

#include <cstdint>
#include <string>

// Where a device finds its service. The product always uses the production values below; tests point
// devices at local fake services with a CA file of their own. Nothing reads these from the environment.
struct ServiceEndpoint {
    std::string Host;         // connected to, sent for SNI and checked against the certificate
    std::uint16_t Port = 443;
    std::string CaFile;       // PEM file of trusted roots; empty means the system trust store
};

inline ServiceEndpoint PavlokApiEndpoint() { return {"api.pavlok.com", 443, {}}; }
inline ServiceEndpoint PiShockBrokerEndpoint() { return {"broker.pishock.com", 443, {}}; }

// The endpoints handed through a shocker's CreateDevice to the device it makes.
struct TServiceEndpoints {
    ServiceEndpoint Pavlok = PavlokApiEndpoint();
    ServiceEndpoint PiShock = PiShockBrokerEndpoint();
};
