#pragma once

#include <string>

// The body of the control request an OpenShock device sends for one stimulus of Type ("Shock", "Vibrate" or
// "Sound") at Intensity to the shocker ShockerId.
inline std::string OpenShockControlBody(const std::string& ShockerId, const std::string& Type,
                                        int Intensity) {
    return R"({"shocks":[{"id":")" + ShockerId + R"(","type":")" + Type + R"(","intensity":)" +
           std::to_string(Intensity) + R"(,"duration":1000,"exclusive":false}],"customName":"Nudgekit"})";
}

// The whole request, byte for byte, for Target on the server at Host (the Host field's value).
inline std::string OpenShockRequest(const std::string& Target, const std::string& Host,
                                    const std::string& Token, const std::string& Body) {
    return "POST " + Target + " HTTP/1.1\r\nHost: " + Host + "\r\nOpenShockToken: " + Token +
           "\r\nUser-Agent: Nudgekit\r\nContent-Type: application/json\r\nContent-Length: " +
           std::to_string(Body.size()) + "\r\nConnection: close\r\n\r\n" + Body;
}

// The control request for one stimulus to the server's own control address.
inline std::string OpenShockControlRequest(const std::string& Host, const std::string& Token,
                                           const std::string& ShockerId, const std::string& Type,
                                           int Intensity) {
    return OpenShockRequest("/2/shockers/control", Host, Token,
                            OpenShockControlBody(ShockerId, Type, Intensity));
}
