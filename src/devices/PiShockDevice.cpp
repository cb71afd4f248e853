#include "devices/PiShockDevice.h"

// Placeholder until the broker client is built.
TPiShockDevice::TPiShockDevice(std::string, std::string, std::int32_t UserId, std::int32_t ClientId,
                               std::int32_t ShockerId, TConnectionProblemHandler, ServiceEndpoint)
    : UserId(UserId), ClientId(ClientId), ShockerId(ShockerId) {}

void TPiShockDevice::Zap(std::int32_t) { throw EPiShockError("PiShock shockers are not available yet."); }
void TPiShockDevice::Beep(std::int32_t) { throw EPiShockError("PiShock shockers are not available yet."); }
void TPiShockDevice::Vibrate(std::int32_t) { throw EPiShockError("PiShock shockers are not available yet."); }
