#include "devices/PavlokConnectionCheck.h"

#include "devices/PavlokDevice.h"
#include "devices/ServiceText.h"

#include <utility>

namespace {

// Written out by hand like the stimulus request, with the token in the same field.
std::string RequestText(const ServiceEndpoint& Endpoint, const std::string& ApiToken) {
    return "GET /api/v5/users/me HTTP/1.1\r\n"
           "Host: " +
           HostField(Endpoint) +
           "\r\n"
           "Authorization: Bearer " +
           ApiToken +
           "\r\n"
           "Accept: application/json\r\n"
           "Connection: close\r\n"
           "\r\n";
}

} // namespace

TPavlokConnectionCheck::TPavlokConnectionCheck(std::string ApiToken, ServiceEndpoint Endpoint,
                                               THttpsTimings Timings)
    : ApiToken(std::move(ApiToken)), Timings(Timings), Service(std::move(Endpoint)) {}

TConnectionCheckResult TPavlokConnectionCheck::Run() {
    TConnectionCheckResult Result = Ask();
    // Whatever went into it, the token does not come out.
    Result.Sentence = WithoutSecret(FinishedSentence(std::move(Result.Sentence)), ApiToken);
    return Result;
}

TConnectionCheckResult TPavlokConnectionCheck::Ask() {
    // A line break in the token would let it write header lines of its own.
    if (HasControlCharacter(ApiToken))
        return {false, "The API token contains a control character"};
    THttpsResponse Response;
    try {
        Response =
            Service.Send(RequestText(Service.Endpoint(), ApiToken), Timings, PavlokMaxResponseBody, &Stop);
    } catch (const std::exception& Error) {
        if (Stop.Requested())
            return {false, ConnectionCheckStoppedText};
        return {false, "Could not reach the Pavlok API: " + ServiceText(Error.what(), ApiToken)};
    }
    const int Status = Response.result_int();
    if (Status == 200)
        return {true, "The Pavlok API accepts the API token"};
    const std::string Detail = Status == 401 || Status == 403
                                   ? "it does not accept the API token; check the token"
                                   : ServiceText(Response.body(), ApiToken);
    return {false, "The Pavlok API returned " + std::to_string(Status) + " " +
                       ServiceText(Response.reason(), ApiToken) + (Detail.empty() ? "" : ": " + Detail)};
}
