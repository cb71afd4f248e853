#include "devices/OpenShockConnectionCheck.h"

#include "common/Blanks.h"
#include "devices/OpenShockDevice.h"
#include "devices/ServiceText.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <utility>

namespace {

std::string Lowered(std::string_view Text) {
    std::string Result(Text);
    std::transform(Result.begin(), Result.end(), Result.begin(),
                   [](char C) { return static_cast<char>(std::tolower(static_cast<unsigned char>(C))); });
    return Result;
}

// The API writes its members in camel case; its own clients read them in any case, and so do we.
const nlohmann::json* Member(const nlohmann::json& Object, std::string_view Name) {
    if (!Object.is_object())
        return nullptr;
    const std::string Wanted = Lowered(Name);
    for (auto Item = Object.begin(); Item != Object.end(); ++Item)
        if (Lowered(Item.key()) == Wanted)
            return &Item.value();
    return nullptr;
}

std::string StringMember(const nlohmann::json& Object, std::string_view Name) {
    const nlohmann::json* Value = Member(Object, Name);
    return Value && Value->is_string() ? Value->get<std::string>() : std::string();
}

// Deep enough for the hubs shared with the user (data, owner, devices, hub, shockers), and a bound on the
// recursion whatever the server sends.
constexpr int MaxListDepth = 12;

void CollectShockers(const nlohmann::json& Value, int Depth, std::vector<TOpenShockListedShocker>& Shockers) {
    if (Depth > MaxListDepth)
        return;
    if (Value.is_array()) {
        for (const auto& Element : Value)
            CollectShockers(Element, Depth + 1, Shockers);
        return;
    }
    if (!Value.is_object())
        return;
    for (auto Item = Value.begin(); Item != Value.end(); ++Item) {
        if (Lowered(Item.key()) != "shockers" || !Item.value().is_array()) {
            CollectShockers(Item.value(), Depth + 1, Shockers);
            continue;
        }
        for (const auto& Shocker : Item.value()) {
            if (!Shocker.is_object())
                continue;
            const nlohmann::json* Paused = Member(Shocker, "isPaused");
            Shockers.push_back({StringMember(Shocker, "id"), StringMember(Shocker, "name"),
                                Paused && Paused->is_boolean() && Paused->get<bool>()});
        }
    }
}

// Written out by hand like the control request, with the same fields naming the client and the token.
std::string RequestText(const ServiceEndpoint& Endpoint, const std::string& Target,
                        const std::string& ApiToken) {
    return "GET " + Target +
           " HTTP/1.1\r\n"
           "Host: " +
           HostField(Endpoint) +
           "\r\n"
           "OpenShockToken: " +
           ApiToken +
           "\r\n"
           "User-Agent: Nudgekit\r\n"
           "Accept: application/json\r\n"
           "Connection: close\r\n"
           "\r\n";
}

std::string StatusAdvice(int Status) {
    switch (Status) {
    case 401:
        return "the API token is not valid; get a new token with \"Get a token in the browser...\"";
    case 403:
        return "the API token may not list the shockers; give it the shockers.use permission";
    case 429:
        return "too many requests; try again in a minute";
    default:
        return {};
    }
}

std::string ShockerCount(std::size_t Count) {
    return Count == 1 ? "the one shocker" : "one of the " + std::to_string(Count) + " shockers";
}

} // namespace

std::vector<TOpenShockListedShocker> ReadOpenShockShockerList(std::string_view Body) {
    const auto Json = nlohmann::json::parse(Body, nullptr, false);
    const nlohmann::json* Data = Member(Json, "data");
    if (!Data || !Data->is_array())
        throw std::runtime_error("The answer holds no list");
    std::vector<TOpenShockListedShocker> Shockers;
    CollectShockers(*Data, 0, Shockers);
    return Shockers;
}

TOpenShockConnectionCheck::TOpenShockConnectionCheck(std::string ApiToken, std::string ShockerId,
                                                     std::string Server, ServiceEndpoint Endpoint,
                                                     THttpsTimings Timings)
    : ApiToken(std::move(ApiToken)), ShockerId(std::move(ShockerId)), Server(std::move(Server)),
      Endpoint(std::move(Endpoint)), Timings(Timings) {}

TConnectionCheckResult TOpenShockConnectionCheck::Run() {
    TConnectionCheckResult Result;
    try {
        Result = Ask();
    } catch (const std::exception& Error) {
        Result = {false, Stop.Requested() ? ConnectionCheckStoppedText : Error.what()};
    }
    // Whatever went into it, the token does not come out.
    Result.Sentence = WithoutSecret(FinishedSentence(std::move(Result.Sentence)), ApiToken);
    return Result;
}

TConnectionCheckResult TOpenShockConnectionCheck::Ask() {
    // A line break in the token would let it write header lines of its own.
    if (HasControlCharacter(ApiToken))
        return {false, "The API token contains a control character"};
    // Raises the sentence about an address that is not valid.
    const TOpenShockServer Parsed = ParseOpenShockServer(Server);
    const bool OwnServer = !TrimBlanks(Server).empty();
    const THttpsExchange Service(
        OwnServer ? ServiceEndpoint{Parsed.Host, Parsed.Port, Endpoint.CaFile, Endpoint.Resolver} : Endpoint);
    const std::string PathPrefix = OwnServer ? Parsed.PathPrefix : std::string();

    const std::string Wanted = Lowered(TrimBlanks(ShockerId));
    const auto Find = [&Wanted](const std::vector<TOpenShockListedShocker>& Shockers) {
        return std::find_if(
            Shockers.begin(), Shockers.end(),
            [&Wanted](const TOpenShockListedShocker& Shocker) { return Lowered(Shocker.Id) == Wanted; });
    };
    std::vector<TOpenShockListedShocker> Shockers = List(Service, PathPrefix, "/1/shockers/own");
    auto Found = Find(Shockers);
    if (Found == Shockers.end()) {
        auto Shared = List(Service, PathPrefix, "/1/shockers/shared");
        Shockers.insert(Shockers.end(), Shared.begin(), Shared.end());
        Found = Find(Shockers);
    }
    if (Found == Shockers.end()) {
        if (Shockers.empty())
            return {false, "OpenShock accepts the API token, but it may use no shockers; add the shocker in "
                           "OpenShock or have it shared with you"};
        return {false, "OpenShock accepts the API token, but this shocker GUID is not " +
                           ShockerCount(Shockers.size()) + " it may use; check the shocker GUID"};
    }
    const std::string Name = ServiceText(Found->Name, ApiToken);
    std::string Sentence = "OpenShock accepts the API token, and it may use this shocker";
    if (!Name.empty())
        Sentence += ", \"" + Name + "\"";
    if (Found->Paused)
        return {false, Sentence + ", but the shocker is paused in OpenShock; resume it there"};
    return {true, Sentence};
}

std::vector<TOpenShockListedShocker> TOpenShockConnectionCheck::List(const THttpsExchange& Service,
                                                                     const std::string& PathPrefix,
                                                                     const std::string& Path) {
    THttpsResponse Response;
    try {
        Response = Service.Send(RequestText(Service.Endpoint(), PathPrefix + Path, ApiToken), Timings,
                                OpenShockMaxResponseBody, &Stop);
    } catch (const EHttpsUnreachable& Error) {
        throw std::runtime_error("Could not reach the OpenShock API: " + std::string(Error.what()));
    }
    const int Status = Response.result_int();
    if (Status != 200) {
        std::string Detail = StatusAdvice(Status);
        if (Detail.empty())
            Detail = ServiceText(Response.body(), ApiToken);
        throw std::runtime_error("The OpenShock API returned " + std::to_string(Status) + " " +
                                 ServiceText(Response.reason(), ApiToken) +
                                 (Detail.empty() ? "" : ": " + Detail));
    }
    try {
        return ReadOpenShockShockerList(Response.body());
    } catch (const std::exception&) {
        throw std::runtime_error("The OpenShock API did not answer with a list of shockers: " +
                                 ServiceText(Response.body(), ApiToken));
    }
}
