#pragma once

#include <string>

// The control request an OpenShock device sends, byte for byte, for one stimulus of Type ("Shock",
// "Vibrate" or "Sound") to the server at Host (the Host field's value).
inline std::string OpenShockControlRequest(const std::string& Host, const std::string& Token,
                                           const std::string& ShockerId, const std::string& Type,
                                           int Intensity) {
    const std::string Body = R"({"shocks":[{"id":")" + ShockerId + R"(","type":")" + Type +
                             R"(","intensity":)" + std::to_string(Intensity) +
                             R"(,"duration":1000,"exclusive":false}],"customName":"Nudgekit"})";
    return "POST /2/shockers/control HTTP/1.1\r\n"
           "Host: " +
           Host +
           "\r\n"
           "OpenShockToken: " +
           Token +
           "\r\n"
           "User-Agent: Nudgekit\r\n"
           "Content-Type: application/json\r\n"
           "Content-Length: " +
           std::to_string(Body.size()) +
           "\r\n"
           "Connection: close\r\n"
           "\r\n" +
           Body;
}
