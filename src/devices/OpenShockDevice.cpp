#include "devices/OpenShockDevice.h"

#include "devices/JsonText.h"
#include "devices/ServiceText.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <optional>
#include <utility>

namespace {

const std::string CouldNotReach = "Could not reach the OpenShock API: ";

bool IsBlank(char C) {
    return C == ' ' || C == '\t';
}

std::string_view Trimmed(std::string_view Text) {
    while (!Text.empty() && IsBlank(Text.front()))
        Text.remove_prefix(1);
    while (!Text.empty() && IsBlank(Text.back()))
        Text.remove_suffix(1);
    return Text;
}

bool IsAsciiAlphaNumeric(char C) {
    return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || (C >= '0' && C <= '9');
}

bool IsHexDigit(char C) {
    return (C >= '0' && C <= '9') || (C >= 'a' && C <= 'f') || (C >= 'A' && C <= 'F');
}

// What a path may hold without escaping: the unreserved and sub-delimiter characters, ":", "@", "/" and
// the "%" of an escape. Anything else would have to be escaped before it may go into the request line.
bool IsPathCharacter(char C) {
    return IsAsciiAlphaNumeric(C) ||
           std::string_view("-._~!$&'()*+,;=:@/%").find(C) != std::string_view::npos;
}

[[noreturn]] void ThrowBadServer(std::string_view Address, const std::string& Reason) {
    throw EOpenShockError("The OpenShock server address \"" + ServiceText(Address) +
                          "\" is not valid: " + Reason + ".");
}

// The shocker's id as the platform shows it: a GUID in its usual 8-4-4-4-12 form.
bool IsGuid(std::string_view Text) {
    if (Text.size() != 36)
        return false;
    for (std::size_t Pos = 0; Pos < Text.size(); ++Pos) {
        const bool Dash = Pos == 8 || Pos == 13 || Pos == 18 || Pos == 23;
        if (Dash ? Text[Pos] != '-' : !IsHexDigit(Text[Pos]))
            return false;
    }
    return true;
}

std::string CheckedShockerId(std::string_view ShockerId) {
    const std::string_view Id = Trimmed(ShockerId);
    if (!IsOpenShockShockerId(Id))
        throw EOpenShockError("The OpenShock shocker id \"" + ServiceText(ShockerId) +
                              "\" is not valid: it is the shocker's id as OpenShock shows it, such as "
                              "0b6a2f4e-3c1d-4e5f-8a9b-7c6d5e4f3a2b.");
    return std::string(Id);
}

// The request is written out by hand, as the Pavlok device's is: the service sees exactly these fields in
// this order. The platform's front proxy turns away clients that do not name themselves.
std::string RequestText(const ServiceEndpoint& Endpoint, const std::string& PathPrefix,
                        const std::string& ApiToken, const std::string& Body) {
    return "POST " + PathPrefix +
           "/2/shockers/control HTTP/1.1\r\n"
           "Host: " +
           HostField(Endpoint) +
           "\r\n"
           "OpenShockToken: " +
           ApiToken +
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

// The control request in the compact form the platform's own clients send. The JSON writer's spaced form
// would do as well for the server; this one keeps the request small and easy to read in its logs.
std::string ControlBody(const std::string& ShockerId, std::string_view Type, std::int32_t Intensity) {
    return "{\"shocks\":[{\"id\":" + JsonQuoted(ShockerId) + ",\"type\":" + JsonQuoted(Type) +
           ",\"intensity\":" + std::to_string(Intensity) +
           ",\"duration\":" + std::to_string(OpenShockStimulusDuration) +
           ",\"exclusive\":false}],\"customName\":\"Nudgekit\"}";
}

// What the server said about the failure, for the log: the title and detail of a problem document, else
// the body as it is; both on one line, cut short and without the token.
std::string ServerSays(const std::string& Body, const std::string& ApiToken) {
    const auto Json = nlohmann::json::parse(Body, nullptr, false);
    if (Json.is_object()) {
        const auto Field = [&Json, &ApiToken](const char* Name) -> std::string {
            const auto Found = Json.find(Name);
            if (Found == Json.end() || !Found->is_string())
                return {};
            return ServiceText(Found->get<std::string>(), ApiToken);
        };
        const std::string Title = Field("title");
        const std::string Detail = Field("detail");
        if (!Title.empty() || !Detail.empty()) {
            if (Title.empty() || Detail.empty() || Title == Detail)
                return Title.empty() ? Detail : Title;
            return Title + ": " + Detail;
        }
    }
    return ServiceText(Body, ApiToken);
}

// What the user should know about the statuses the control endpoint is documented to give.
std::optional<std::string> StatusSentence(int Status) {
    switch (Status) {
    case 401:
        return "the API token is not valid; get a new token in the shocker's settings";
    case 403:
        return "the API token may not control this shocker: it needs the shockers.use permission, and it "
               "must not be paused";
    case 404:
        return "OpenShock knows no shocker with this shocker id for this token; check the shocker id";
    case 412:
        return "the shocker is paused in OpenShock; resume it there";
    default:
        return std::nullopt;
    }
}

// Retry-After as a number of seconds, or empty when it is not one (an HTTP date is rare enough from an API
// that the default pause does for it).
std::optional<std::chrono::seconds> DelaySeconds(std::string_view Value) {
    Value = Trimmed(Value);
    if (Value.empty() || Value.size() > 9 ||
        !std::all_of(Value.begin(), Value.end(), [](char C) { return C >= '0' && C <= '9'; }))
        return std::nullopt;
    return std::chrono::seconds(std::stol(std::string(Value)));
}

std::string SecondsText(std::chrono::seconds Seconds) {
    return Seconds.count() == 1 ? "1 second" : std::to_string(Seconds.count()) + " seconds";
}

} // namespace

TOpenShockServer ParseOpenShockServer(std::string_view Address) {
    const std::string_view Given = Trimmed(Address);
    if (Given.empty()) {
        const ServiceEndpoint Public = OpenShockApiEndpoint();
        return {Public.Host, Public.Port, {}};
    }
    constexpr std::string_view Scheme = "https://";
    const bool HasScheme = Given.size() >= Scheme.size() &&
                           std::equal(Scheme.begin(), Scheme.end(), Given.begin(), [](char A, char B) {
                               return A == static_cast<char>(std::tolower(static_cast<unsigned char>(B)));
                           });
    if (!HasScheme)
        ThrowBadServer(Address, "it must be an absolute address that starts with https://, such as "
                                "https://api.openshock.app");
    std::string_view Rest = Given.substr(Scheme.size());
    if (Rest.find_first_of("?#") != std::string_view::npos)
        ThrowBadServer(Address, "it must not have a query or a fragment");
    const std::size_t PathStart = std::min(Rest.find('/'), Rest.size());
    const std::string_view Authority = Rest.substr(0, PathStart);
    std::string_view Path = Rest.substr(PathStart);
    if (Authority.find('@') != std::string_view::npos)
        ThrowBadServer(Address, "it must not hold a user name or password");

    TOpenShockServer Server;
    std::string_view PortText;
    bool HasPort = false;
    if (!Authority.empty() && Authority.front() == '[') {
        const std::size_t Close = Authority.find(']');
        const std::string_view Inside = Close == std::string_view::npos ? "" : Authority.substr(1, Close - 1);
        if (Inside.empty() || !std::all_of(Inside.begin(), Inside.end(),
                                           [](char C) { return IsHexDigit(C) || C == ':' || C == '.'; }))
            ThrowBadServer(Address, "its host is not a valid name or address");
        Server.Host = std::string(Inside);
        const std::string_view After = Authority.substr(Close + 1);
        if (!After.empty() && After.front() != ':')
            ThrowBadServer(Address, "its host is not a valid name or address");
        HasPort = !After.empty();
        PortText = HasPort ? After.substr(1) : After;
    } else {
        const std::size_t Colon = Authority.find(':');
        Server.Host = std::string(Authority.substr(0, Colon));
        HasPort = Colon != std::string_view::npos;
        PortText = HasPort ? Authority.substr(Colon + 1) : std::string_view();
        if (Server.Host.empty())
            ThrowBadServer(Address, "it names no host");
        if (!std::all_of(Server.Host.begin(), Server.Host.end(),
                         [](char C) { return IsAsciiAlphaNumeric(C) || C == '-' || C == '.'; }) ||
            Server.Host.front() == '.' || Server.Host.front() == '-')
            ThrowBadServer(Address, "its host is not a valid name or address");
    }
    if (HasPort) {
        const bool Digits =
            !PortText.empty() && PortText.size() <= 5 &&
            std::all_of(PortText.begin(), PortText.end(), [](char C) { return C >= '0' && C <= '9'; });
        const long Port = Digits ? std::stol(std::string(PortText)) : 0;
        if (Port < 1 || Port > 65535)
            ThrowBadServer(Address, "its port must be a number from 1 to 65535");
        Server.Port = static_cast<std::uint16_t>(Port);
    }
    if (!std::all_of(Path.begin(), Path.end(), IsPathCharacter))
        ThrowBadServer(Address, "its path holds characters that an address cannot hold as they are");
    while (!Path.empty() && Path.back() == '/')
        Path.remove_suffix(1);
    Server.PathPrefix = std::string(Path);
    return Server;
}

TOpenShockDevice::TPlace TOpenShockDevice::PlaceOf(std::string_view Server, const ServiceEndpoint& Endpoint) {
    const TOpenShockServer Parsed = ParseOpenShockServer(Server);
    if (Trimmed(Server).empty())
        return {Endpoint, {}};
    return {{Parsed.Host, Parsed.Port, Endpoint.CaFile, Endpoint.Resolver}, Parsed.PathPrefix};
}

TOpenShockDevice::TOpenShockDevice(std::string ApiToken, std::string_view ShockerId, std::string_view Server,
                                   const ServiceEndpoint& Endpoint, TOpenShockTimings Timings)
    : TOpenShockDevice(std::move(ApiToken), CheckedShockerId(ShockerId), PlaceOf(Server, Endpoint),
                       std::move(Timings)) {}

TOpenShockDevice::TOpenShockDevice(std::string ApiToken, std::string ShockerId, TPlace Place,
                                   TOpenShockTimings Timings)
    : ApiToken(std::move(ApiToken)), ShockerId(std::move(ShockerId)), PathPrefix(std::move(Place.PathPrefix)),
      Timings(std::move(Timings)), Service(std::move(Place.Endpoint)) {}

void TOpenShockDevice::Zap(std::int32_t Intensity) {
    SendControl("Shock", Intensity);
}
void TOpenShockDevice::Beep(std::int32_t Intensity) {
    SendControl("Sound", Intensity);
}
void TOpenShockDevice::Vibrate(std::int32_t Intensity) {
    SendControl("Vibrate", Intensity);
}

void TOpenShockDevice::RefuseWhilePaused() const {
    std::lock_guard Guard(PauseLock);
    const auto Now = Timings.Clock();
    if (Now >= PausedUntil)
        return;
    const auto Left = std::chrono::ceil<std::chrono::seconds>(PausedUntil - Now);
    throw EOpenShockError("The stimulus was not sent: OpenShock asked for a pause after too many requests, "
                          "which ends in " +
                              SecondsText(Left),
                          EStimulusFate::NotSent);
}

std::string TOpenShockDevice::PauseAfterTooManyRequests(std::string_view RetryAfter) {
    const auto Pause =
        std::min(DelaySeconds(RetryAfter).value_or(OpenShockDefaultPause), OpenShockLongestPause);
    std::lock_guard Guard(PauseLock);
    PausedUntil = std::max(PausedUntil, Timings.Clock() + Pause);
    return "too many requests; no stimulus is sent for the next " + SecondsText(Pause);
}

void TOpenShockDevice::SendControl(std::string_view Type, std::int32_t Intensity) {
    // A line break in the token would let it write header lines of its own.
    if (HasControlCharacter(ApiToken))
        throw EOpenShockError(CouldNotReach + "The API token contains a control character",
                              EStimulusFate::NotSent);
    RefuseWhilePaused();
    const std::string Request =
        RequestText(Service.Endpoint(), PathPrefix, ApiToken, ControlBody(ShockerId, Type, Intensity));

    THttpsResponse Response;
    try {
        Response = Service.Send(Request, {Timings.ConnectTimeout, Timings.IoTimeout},
                                OpenShockMaxResponseBody, &Stop);
    } catch (const EHttpsUnreachable& Error) {
        throw EOpenShockError(WithoutSecret(CouldNotReach + Error.what(), ApiToken), Error.Fate());
    }

    const int Status = Response.result_int();
    if (Status == 200)
        return;
    std::optional<std::string> Sentence = StatusSentence(Status);
    if (Status == 429)
        Sentence = PauseAfterTooManyRequests(Response[boost::beast::http::field::retry_after]);
    const std::string Said = ServerSays(Response.body(), ApiToken);
    std::string Message = "The OpenShock API returned " + std::to_string(Status) + " " +
                          ServiceText(Response.reason(), ApiToken) + ": ";
    if (Sentence)
        Message += *Sentence + (Said.empty() ? "" : " (" + Said + ")");
    else
        Message += Said;
    // Scrubbed once more as a whole: the token must not form across the parts either. The service answered:
    // it says it did not take the stimulus.
    throw EOpenShockError(WithoutSecret(Message, ApiToken), EStimulusFate::NotSent);
}

bool IsOpenShockShockerId(std::string_view ShockerId) {
    return IsGuid(Trimmed(ShockerId));
}
