#include "devices/PavlokDevice.h"

#include "devices/JsonText.h"
#include "devices/ServiceText.h"

#include <utility>

namespace {

const std::string CouldNotReach = "Could not reach the Pavlok API: ";

// The request is written out by hand: HTTP libraries add fields of their own or trim the value "Bearer "
// that an empty token gives, and the service must see exactly these five fields in this order.
std::string RequestText(const ServiceEndpoint& Endpoint, const std::string& ApiToken,
                        const std::string& Body) {
    return "POST /api/v5/stimulus/send HTTP/1.1\r\n"
           "Host: " +
           HostField(Endpoint) +
           "\r\n"
           "Authorization: Bearer " +
           ApiToken +
           "\r\n"
           "Content-Type: application/json\r\n"
           "Content-Length: " +
           std::to_string(Body.size()) +
           "\r\n"
           "Connection: close\r\n"
           "\r\n" +
           Body;
}

} // namespace

TPavlokDevice::TPavlokDevice(std::string ApiToken, ServiceEndpoint Endpoint, TPavlokTimings Timings,
                             TDeviceStateHandler StateHandler, TTimeOfDayClock TimeOfDay)
    : ApiToken(std::move(ApiToken)), Timings(Timings), Service(std::move(Endpoint)),
      StateHandler(std::move(StateHandler)), TimeOfDay(std::move(TimeOfDay)) {}

void TPavlokDevice::Zap(std::int32_t Intensity) {
    PostStimulus("zap", Intensity);
}
void TPavlokDevice::Beep(std::int32_t Intensity) {
    PostStimulus("beep", Intensity);
}
void TPavlokDevice::Vibrate(std::int32_t Intensity) {
    PostStimulus("vibe", Intensity);
}

void TPavlokDevice::PostStimulus(const std::string& StimulusType, std::int32_t Value) {
    try {
        Deliver(StimulusType, Value);
    } catch (const EPavlokError& Error) {
        ReportOutcome(dsFailed, Error.what());
        throw;
    }
    ReportOutcome(dsDelivered, "");
}

void TPavlokDevice::ReportOutcome(TDeviceStateKind Kind, const std::string& Reason) {
    if (!StateHandler)
        return;
    try {
        // The time is read under the lock too, so the lines are told in the order of their times.
        std::lock_guard Guard(StateLock);
        const std::string Time = TimeOfDay();
        const std::string Text = Kind == dsDelivered ? "Last stimulus delivered at " + Time
                                                     : "Last stimulus failed at " + Time + ": " + Reason;
        // The reasons are free of the token already; the whole line is checked once more.
        StateHandler(TDeviceState{Kind, WithoutSecret(Text, ApiToken)});
    } catch (...) {
        // The stimulus's own outcome matters more than telling of it.
    }
}

void TPavlokDevice::Deliver(const std::string& StimulusType, std::int32_t Value) {
    // A line break in the token would let it write header lines of its own.
    if (HasControlCharacter(ApiToken))
        throw EPavlokError(CouldNotReach + "The API token contains a control character",
                           EStimulusFate::NotSent);
    const std::string Request = RequestText(
        Service.Endpoint(), ApiToken,
        TJsonObject()
            .Add("stimulus", TJsonObject().Add("stimulusType", StimulusType).Add("stimulusValue", Value))
            .Text());

    THttpsResponse Response;
    try {
        Response = Service.Send(Request, Timings, PavlokMaxResponseBody, &Stop);
    } catch (const EHttpsUnreachable& Error) {
        throw EPavlokError(CouldNotReach + Error.what(), Error.Fate());
    }

    if (Response.result_int() != 200) {
        // What the server wrote reaches the log on one line, cut short and without the token (a server
        // that echoes the request puts it into its error page). The whole message is scrubbed once more:
        // the token must not form across the parts either.
        const std::string Message = "The Pavlok API returned " + std::to_string(Response.result_int()) + " " +
                                    ServiceText(Response.reason(), ApiToken) + ": " +
                                    ServiceText(Response.body(), ApiToken);
        // The service answered: it says it did not take the stimulus.
        throw EPavlokError(WithoutSecret(Message, ApiToken), EStimulusFate::NotSent);
    }
}
