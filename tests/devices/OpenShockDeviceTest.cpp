#include "devices/OpenShockDevice.h"

#include "support/FakeHttpsServer.h"
#include "support/OpenShockRequests.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

using namespace std::chrono_literals;

const std::string Token = "Q7xv2LmN9pRt4sWy8zAb3cDe6fGh1iJk5lMn0oPq7rSt2uVw9xYz4aBc8dEf3gHi";
const std::string ShockerId = "0b6a2f4e-3c1d-4e5f-8a9b-7c6d5e4f3a2b";

std::string ExpectedRequest(const std::string& Target, const std::string& Host, const std::string& Body) {
    return OpenShockRequest(Target, Host, Token, Body);
}

std::string ControlBody(const std::string& Type, int Intensity) {
    return OpenShockControlBody(ShockerId, Type, Intensity);
}

// The message a call fails with, or "" when it succeeds.
std::string FailureOf(const std::function<void()>& Call) {
    try {
        Call();
    } catch (const EOpenShockError& Error) {
        return Error.what();
    }
    return "";
}

std::string Problem(const std::string& Title, const std::string& Detail) {
    return R"({"type":"Some.Problem","title":")" + Title + R"(","status":400,"detail":")" + Detail + R"("})";
}

// A clock the test moves by hand.
struct TManualClock {
    std::shared_ptr<std::chrono::steady_clock::time_point> Now =
        std::make_shared<std::chrono::steady_clock::time_point>(std::chrono::steady_clock::now());
    std::function<std::chrono::steady_clock::time_point()> Function() const {
        return [Now = Now] { return *Now; };
    }
    void Advance(std::chrono::milliseconds By) const { *Now += By; }
};

class OpenShockDeviceTest : public ::testing::Test {
protected:
    TFakeHttpsServer Server;
    TManualClock Clock;
    // The public server's place taken by the fake; short timeouts, for a loaded 2-core machine still long.
    TOpenShockDevice Device{Token, ShockerId, "", Server.Endpoint(), {2000ms, 2000ms, Clock.Function()}};

    std::string Host() const { return "localhost:" + std::to_string(Server.Port()); }
    std::string Answered(TFakeHttpsReply Reply) {
        Server.SetReply(std::move(Reply));
        return FailureOf([&] { Device.Zap(40); });
    }
};

TEST_F(OpenShockDeviceTest, SendsOneControlRequestPerStimulusByteForByte) {
    Server.SetReply({.Body = R"({"message":"Successfully sent control messages","data":null})"});
    const struct {
        void (TOpenShockDevice::*Call)(std::int32_t);
        int Intensity;
        const char* Type;
    } Cases[] = {{&TOpenShockDevice::Zap, 40, "Shock"},
                 {&TOpenShockDevice::Vibrate, 100, "Vibrate"},
                 {&TOpenShockDevice::Beep, 0, "Sound"}};
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Type);
        EXPECT_EQ(FailureOf([&] { (Device.*Case.Call)(Case.Intensity); }), "");
        ASSERT_FALSE(Server.Requests().empty());
        EXPECT_EQ(Server.Requests().back(),
                  ExpectedRequest("/2/shockers/control", Host(), ControlBody(Case.Type, Case.Intensity)));
    }
    EXPECT_EQ(Server.Requests().size(), std::size(Cases));
    EXPECT_EQ(ControlBody("Shock", 40),
              R"({"shocks":[{"id":"0b6a2f4e-3c1d-4e5f-8a9b-7c6d5e4f3a2b","type":"Shock","intensity":40,)"
              R"("duration":1000,"exclusive":false}],"customName":"Nudgekit"})");
    EXPECT_THAT(Server.ServerNames(), ::testing::Each(std::string("localhost")));
}

TEST_F(OpenShockDeviceTest, ASelfHostedServerKeepsItsPathAndTakesOnlyTrustAndLookupFromTheEndpoint) {
    // The endpoint's host is never asked: the server address says where to go.
    ServiceEndpoint Elsewhere = Server.Endpoint();
    Elsewhere.Host = "api.invalid";
    Elsewhere.Port = 1;
    for (const std::string& Address :
         {"https://localhost:" + std::to_string(Server.Port()) + "/open/shock/",
          "  HTTPS://localhost:" + std::to_string(Server.Port()) + "/open/shock "}) {
        SCOPED_TRACE(Address);
        TOpenShockDevice SelfHosted(Token, " " + ShockerId + " ", Address, Elsewhere, {2000ms, 2000ms});
        EXPECT_EQ(FailureOf([&] { SelfHosted.Vibrate(25); }), "");
        ASSERT_FALSE(Server.Requests().empty());
        EXPECT_EQ(Server.Requests().back(),
                  ExpectedRequest("/open/shock/2/shockers/control", Host(), ControlBody("Vibrate", 25)));
    }
}

TEST_F(OpenShockDeviceTest, EachFailureGivesOneLineThatSaysWhatToDo) {
    const struct {
        int Status;
        const char* Reason;
        std::string Body;
        std::string Message;
    } Cases[] = {
        {401, "Unauthorized", Problem("Unauthorized", "Token is invalid"),
         "The OpenShock API returned 401 Unauthorized: the API token is not valid; get a new token in the "
         "shocker's settings (Unauthorized: Token is invalid)"},
        {403, "Forbidden", Problem("This api token is paused and may not control shockers", ""),
         "The OpenShock API returned 403 Forbidden: the API token may not control this shocker: it needs the "
         "shockers.use permission, and it must not be paused (This api token is paused and may not control "
         "shockers)"},
        {404, "Not Found", Problem("Shocker control not found", "Shocker with id 0b6a... not found"),
         "The OpenShock API returned 404 Not Found: OpenShock knows no shocker with this shocker id for this "
         "token; check the shocker id (Shocker control not found: Shocker with id 0b6a... not found)"},
        {412, "Precondition Failed", Problem("Shocker is paused", "Shocker is paused"),
         "The OpenShock API returned 412 Precondition Failed: the shocker is paused in OpenShock; resume it "
         "there (Shocker is paused)"},
        {412, "Precondition Failed", "",
         "The OpenShock API returned 412 Precondition Failed: the shocker is paused in OpenShock; resume it "
         "there"},
        {400, "Bad Request", Problem("One or more validation errors occurred.", "Intensity\\nout of range"),
         "The OpenShock API returned 400 Bad Request: One or more validation errors occurred.: Intensity out "
         "of range"},
        {502, "Bad Gateway", "<html>\r\n<b>upstream</b>\r\n</html>",
         "The OpenShock API returned 502 Bad Gateway: <html>  <b>upstream</b>  </html>"},
        {201, "Created", R"({"title":5,"detail":["x"]})",
         R"(The OpenShock API returned 201 Created: {"title":5,"detail":["x"]})"},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Status);
        EXPECT_EQ(Answered({.Status = Case.Status, .Reason = Case.Reason, .Body = Case.Body}), Case.Message);
    }
}

TEST_F(OpenShockDeviceTest, TheTokenNeverReachesTheMessage) {
    // An answer that echoes the token, and a token that would write header lines of its own.
    EXPECT_EQ(
        Answered(
            {.Status = 401, .Reason = "Unauthorized " + Token, .Body = Problem("Bad token " + Token, Token)}),
        "The OpenShock API returned 401 Unauthorized ***: the API token is not valid; get a new token in "
        "the shocker's settings (Bad token ***: ***)");
    TOpenShockDevice Injecting("abc\r\nX-Injected: yes", ShockerId, "", Server.Endpoint(), {2000ms, 2000ms});
    const auto Before = Server.AcceptedConnections();
    EXPECT_EQ(FailureOf([&] { Injecting.Zap(40); }),
              "Could not reach the OpenShock API: The API token contains a control character");
    EXPECT_EQ(Server.AcceptedConnections(), Before);

    TOpenShockDevice Unreachable(Token, ShockerId, "", TestEndpoint(UnusedLocalPort()), {2000ms, 2000ms});
    EXPECT_EQ(FailureOf([&] { Unreachable.Zap(40); }),
              "Could not reach the OpenShock API: Connection refused");
}

TEST_F(OpenShockDeviceTest, TooManyRequestsPausesStimuliForAsLongAsTheServerAsks) {
    const std::string Limited = R"({"type":"RateLimit","title":"Too Many Requests","status":429})";
    EXPECT_EQ(
        Answered({.Status = 429,
                  .Reason = "Too Many Requests",
                  .Body = Limited,
                  .Headers = {{"Retry-After", "30"}}}),
        "The OpenShock API returned 429 Too Many Requests: too many requests; no stimulus is sent for the "
        "next 30 seconds (Too Many Requests)");
    Server.SetReply({});
    const auto Sent = Server.AcceptedConnections();

    // Refused on the spot, every kind of stimulus, until the pause has passed.
    Clock.Advance(500ms);
    EXPECT_EQ(
        FailureOf([&] { Device.Vibrate(10); }),
        "The stimulus was not sent: OpenShock asked for a pause after too many requests, which ends in 30 "
        "seconds");
    Clock.Advance(28500ms);
    EXPECT_EQ(
        FailureOf([&] { Device.Beep(10); }),
        "The stimulus was not sent: OpenShock asked for a pause after too many requests, which ends in 1 "
        "second");
    EXPECT_EQ(Server.AcceptedConnections(), Sent);
    Clock.Advance(1000ms);
    EXPECT_EQ(FailureOf([&] { Device.Beep(10); }), "");
    EXPECT_EQ(Server.AcceptedConnections(), Sent + 1);

    // Without a number of seconds the server's limit per minute decides; an absurd wait is cut to an hour.
    const struct {
        std::vector<std::pair<std::string, std::string>> Headers;
        const char* Pause;
    } Cases[] = {{{}, "60 seconds"},
                 {{{"Retry-After", "Wed, 21 Oct 2037 07:28:00 GMT"}}, "60 seconds"},
                 {{{"Retry-After", "-5"}}, "60 seconds"},
                 {{{"Retry-After", "999999999"}}, "3600 seconds"},
                 {{{"Retry-After", "0"}}, "0 seconds"}};
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Pause);
        Clock.Advance(3600s);
        EXPECT_THAT(Answered({.Status = 429, .Reason = "Too Many Requests", .Headers = Case.Headers}),
                    HasSubstr(std::string("no stimulus is sent for the next ") + Case.Pause));
    }
    EXPECT_EQ(Answered({}), ""); // a pause of 0 seconds holds nothing back
}

TEST(OpenShockServerAddress, AbsoluteHttpsAddressesOnly) {
    const struct {
        std::string Address;
        std::string Host;
        std::uint16_t Port;
        std::string PathPrefix;
    } Good[] = {
        {"", "api.openshock.app", 443, ""},
        {"  ", "api.openshock.app", 443, ""},
        {"https://api.openshock.app", "api.openshock.app", 443, ""},
        {"https://shock.example.org:8443/", "shock.example.org", 8443, ""},
        {"Https://example.org/open-shock/api//", "example.org", 443, "/open-shock/api"},
        {"https://192.168.1.20:5001", "192.168.1.20", 5001, ""},
        {"https://[fd00::20]:5001/x", "fd00::20", 5001, "/x"},
    };
    for (const auto& Case : Good) {
        SCOPED_TRACE(Case.Address);
        const TOpenShockServer Server = ParseOpenShockServer(Case.Address);
        EXPECT_EQ(Server.Host, Case.Host);
        EXPECT_EQ(Server.Port, Case.Port);
        EXPECT_EQ(Server.PathPrefix, Case.PathPrefix);
    }

    const std::string MustBeHttps = "it must be an absolute address that starts with https://, such as "
                                    "https://api.openshock.app";
    const struct {
        std::string Address;
        std::string Reason;
    } Bad[] = {
        {"http://api.openshock.app", MustBeHttps},
        {"api.openshock.app", MustBeHttps},
        {"/2/shockers", MustBeHttps},
        {"wss://api.openshock.app", MustBeHttps},
        {"https://", "it names no host"},
        {"https://:8443/", "it names no host"},
        {"https://exa mple.org", "its host is not a valid name or address"},
        {"https://[fd00::20", "its host is not a valid name or address"},
        {"https://[zz::1]:80", "its host is not a valid name or address"},
        {"https://example.org:0", "its port must be a number from 1 to 65535"},
        {"https://example.org:65536", "its port must be a number from 1 to 65535"},
        {"https://example.org:", "its port must be a number from 1 to 65535"},
        {"https://example.org:https", "its port must be a number from 1 to 65535"},
        {"https://me:secret@example.org", "it must not hold a user name or password"},
        {"https://example.org/api?x=1", "it must not have a query or a fragment"},
        {"https://example.org/#top", "it must not have a query or a fragment"},
        {"https://example.org/my api", "its path holds characters that an address cannot hold as they are"},
        {"https://example.org/a\r\nX: y",
         "its path holds characters that an address cannot hold as they are"},
    };
    for (const auto& Case : Bad) {
        SCOPED_TRACE(Case.Address);
        try {
            ParseOpenShockServer(Case.Address);
            ADD_FAILURE() << "accepted";
        } catch (const EOpenShockError& Error) {
            EXPECT_THAT(Error.what(), StartsWith("The OpenShock server address \""));
            EXPECT_THAT(Error.what(), ::testing::EndsWith("\" is not valid: " + Case.Reason + "."));
            EXPECT_EQ(std::string(Error.what()).find('\n'), std::string::npos);
        }
    }
}

TEST(OpenShockServerAddress, AFaultyServerOrShockerIdFailsWhenTheDeviceIsMade) {
    EXPECT_EQ(
        FailureOf([] { TOpenShockDevice(Token, ShockerId, "http://localhost"); }),
        "The OpenShock server address \"http://localhost\" is not valid: it must be an absolute address "
        "that starts with https://, such as https://api.openshock.app.");
    for (const char* Id : {"", "0b6a2f4e3c1d4e5f8a9b7c6d5e4f3a2b", "{0b6a2f4e-3c1d-4e5f-8a9b-7c6d5e4f3a2b}",
                           "0b6a2f4e-3c1d-4e5f-8a9b-7c6d5e4f3a2g"})
        EXPECT_EQ(FailureOf([&] { TOpenShockDevice(Token, Id); }),
                  std::string("The OpenShock shocker id \"") + Id +
                      "\" is not valid: it is the shocker's id as OpenShock shows it, such as "
                      "0b6a2f4e-3c1d-4e5f-8a9b-7c6d5e4f3a2b.");
    EXPECT_EQ(FailureOf([] { TOpenShockDevice(Token, "0B6A2F4E-3C1D-4E5F-8A9B-7C6D5E4F3A2B"); }), "");
}

} // namespace
