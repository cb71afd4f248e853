#include "devices/PavlokDevice.h"

// Placeholder until the HTTPS exchange is built.
TPavlokDevice::TPavlokDevice(std::string ApiToken, ServiceEndpoint Endpoint)
    : ApiToken(std::move(ApiToken)), Endpoint(std::move(Endpoint)) {}

void TPavlokDevice::Zap(std::int32_t Intensity) { PostStimulus("zap", Intensity); }
void TPavlokDevice::Beep(std::int32_t Intensity) { PostStimulus("beep", Intensity); }
void TPavlokDevice::Vibrate(std::int32_t Intensity) { PostStimulus("vibe", Intensity); }

void TPavlokDevice::PostStimulus(const std::string&, std::int32_t) {
    throw EPavlokError("Pavlok shockers are not available yet.");
}
