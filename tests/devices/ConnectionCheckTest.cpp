#include "devices/OpenShockConnectionCheck.h"
#include "devices/PavlokConnectionCheck.h"
#include "devices/PiShockConnectionCheck.h"

#include "support/FakeHttpsServer.h"
#include "support/FakePiShockBroker.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

using namespace std::chrono_literals;
using TClock = std::chrono::steady_clock;

const std::string Token = "tok_5eCr3t-Value";
const std::string ShockerGuid = "0b6a2f4e-3c1d-4e5f-8a9b-7c6d5e4f3a2b";

// Generous enough for a loaded 2-core machine; the cases that wait for a silent service use Impatient.
const THttpsTimings Patient{5000ms, 5000ms};
const THttpsTimings Impatient{2000ms, 300ms};

TFakeHttpsReply Json(std::string Body) {
    return {.Body = std::move(Body), .Headers = {{"Content-Type", "application/json"}}};
}

TFakeHttpsReply Status(int Code, std::string Reason, std::string Body) {
    return {.Status = Code, .Reason = std::move(Reason), .Body = std::move(Body)};
}

// Runs Check on a thread of its own, abandons it once the service has it waiting, and says how long the
// Run took to come back after that.
std::chrono::milliseconds AbandonedAfter(IConnectionCheck& Check, const std::function<bool()>& Waiting,
                                         TConnectionCheckResult& Result) {
    auto Running = std::async(std::launch::async, [&Check] { return Check.Run(); });
    EXPECT_TRUE(Waiting());
    const auto Start = TClock::now();
    Check.Abandon();
    Result = Running.get();
    return std::chrono::duration_cast<std::chrono::milliseconds>(TClock::now() - Start);
}

// ---- Pavlok ----

TEST(PavlokConnectionCheck, AsksForTheTokensUserAndNothingElse) {
    TFakeHttpsServer Server;
    Server.SetReply(Json(R"({"id":42,"name":"Ann"})"));
    const TConnectionCheckResult Result = TPavlokConnectionCheck(Token, Server.Endpoint(), Patient).Run();

    EXPECT_TRUE(Result.Works);
    EXPECT_EQ(Result.Sentence, "The Pavlok API accepts the API token.");
    ASSERT_EQ(Server.Requests().size(), 1u);
    EXPECT_EQ(Server.Requests()[0], "GET /api/v5/users/me HTTP/1.1\r\n"
                                    "Host: localhost:" +
                                        std::to_string(Server.Port()) +
                                        "\r\n"
                                        "Authorization: Bearer " +
                                        Token +
                                        "\r\n"
                                        "Accept: application/json\r\n"
                                        "Connection: close\r\n"
                                        "\r\n");
}

TEST(PavlokConnectionCheck, SaysWhyTheTokenDoesNotWorkWithoutTheToken) {
    const struct {
        TFakeHttpsReply Reply;
        THttpsTimings Timings;
        std::string Sentence;
    } Cases[] = {
        {Status(401, "Unauthorized", R"({"error":"invalid token )" + Token + R"("})"), Patient,
         "The Pavlok API returned 401 Unauthorized: it does not accept the API token; check the token."},
        {Status(403, "Forbidden", ""), Patient,
         "The Pavlok API returned 403 Forbidden: it does not accept the API token; check the token."},
        // A server that echoes the request puts the token into its error page.
        {Status(500, "Internal Server Error", "Bearer " + Token), Patient,
         "The Pavlok API returned 500 Internal Server Error: Bearer ***."},
        {{.Action = TFakeHttpsReply::TAction::NeverAnswer},
         Impatient,
         "Could not reach the Pavlok API: Timed out."},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Sentence);
        TFakeHttpsServer Server;
        Server.SetReply(Case.Reply);
        const TConnectionCheckResult Result =
            TPavlokConnectionCheck(Token, Server.Endpoint(), Case.Timings).Run();
        EXPECT_FALSE(Result.Works);
        EXPECT_EQ(Result.Sentence, Case.Sentence);
        EXPECT_THAT(Result.Sentence, Not(HasSubstr(Token)));
    }
}

TEST(PavlokConnectionCheck, AbandonEndsTheWaitForASilentService) {
    TFakeHttpsServer Server;
    Server.SetReply({.Action = TFakeHttpsReply::TAction::NeverAnswer});
    TPavlokConnectionCheck Check(Token, Server.Endpoint(), {10000ms, 10000ms});
    TConnectionCheckResult Result;
    const auto Took = AbandonedAfter(
        Check, [&] { return Server.WaitForRequests(1, 5000ms); }, Result);
    EXPECT_LT(Took, 2000ms);
    EXPECT_FALSE(Result.Works);
    EXPECT_EQ(Result.Sentence, ConnectionCheckStoppedText);
}

// ---- OpenShock ----

std::string OwnList(const std::string& Shockers) {
    return R"({"message":"","data":[{"id":"d0000000-0000-4000-8000-000000000001","name":"Hub",)"
           R"("createdOn":"2024-01-01T00:00:00Z","shockers":[)" +
           Shockers + "]}]}";
}

std::string ListedShocker(const std::string& Id, const std::string& Name, bool Paused = false) {
    return R"({"id":")" + Id + R"(","name":")" + Name + R"(","rfId":1,"model":"CaiXianlin","isPaused":)" +
           (Paused ? "true" : "false") + "}";
}

const std::string OtherGuid = "11111111-2222-4333-8444-555555555555";

std::string OpenShockRequest(std::uint16_t Port, const std::string& Target) {
    return "GET " + Target + " HTTP/1.1\r\nHost: localhost:" + std::to_string(Port) +
           "\r\nOpenShockToken: " + Token +
           "\r\nUser-Agent: Nudgekit\r\nAccept: application/json\r\nConnection: close\r\n\r\n";
}

TEST(OpenShockConnectionCheck, FindsTheShockerAmongTheAccountsOwnWithOneRequest) {
    TFakeHttpsServer Server;
    Server.SetReply(
        Json(OwnList(ListedShocker(OtherGuid, "Leg") + "," + ListedShocker(ShockerGuid, "Neck"))));
    // The GUID as the user may have typed it: in capitals, with blanks around.
    const TConnectionCheckResult Result =
        TOpenShockConnectionCheck(Token, " 0B6A2F4E-3C1D-4E5F-8A9B-7C6D5E4F3A2B ", "", Server.Endpoint(),
                                  Patient)
            .Run();

    EXPECT_TRUE(Result.Works);
    EXPECT_EQ(Result.Sentence, "OpenShock accepts the API token, and it may use this shocker, \"Neck\".");
    ASSERT_EQ(Server.Requests().size(), 1u);
    EXPECT_EQ(Server.Requests()[0], OpenShockRequest(Server.Port(), "/1/shockers/own"));
}

TEST(OpenShockConnectionCheck, LooksAmongTheSharedShockersOnASelfHostedServer) {
    TFakeHttpsServer Server;
    const std::string Own = OwnList(ListedShocker(OtherGuid, "Leg"));
    const std::string Shared =
        R"({"message":"","data":[{"id":"u1","name":"Bea","image":"","devices":[{"id":"d2","name":"Bea's hub",)"
        R"("shockers":[{"id":")" +
        ShockerGuid + R"(","name":"Bea's collar","isPaused":false,"permissions":{"shock":true}}]}]}]})";
    Server.SetReplyFor("/openshock/1/shockers/own", Json(Own));
    Server.SetReplyFor("/openshock/1/shockers/shared", Json(Shared));
    const std::string Address = "https://localhost:" + std::to_string(Server.Port()) + "/openshock/";
    const TConnectionCheckResult Result =
        TOpenShockConnectionCheck(Token, ShockerGuid, Address, {"unused.example", 443, TestCaFile(), {}},
                                  Patient)
            .Run();

    EXPECT_TRUE(Result.Works);
    EXPECT_EQ(Result.Sentence,
              "OpenShock accepts the API token, and it may use this shocker, \"Bea's collar\".");
    EXPECT_EQ(Server.Requests(),
              (std::vector<std::string>{OpenShockRequest(Server.Port(), "/openshock/1/shockers/own"),
                                        OpenShockRequest(Server.Port(), "/openshock/1/shockers/shared")}));
}

TEST(OpenShockConnectionCheck, SaysWhatIsWrongWithoutTheToken) {
    const std::string NoShared = R"({"message":"","data":[]})";
    const struct {
        std::string Name;
        TFakeHttpsReply Own;
        TFakeHttpsReply Shared;
        THttpsTimings Timings;
        std::string Sentence;
    } Cases[] = {
        {"unknown id", Json(OwnList(ListedShocker(OtherGuid, "Leg") + "," + ListedShocker(OtherGuid, "Arm"))),
         Json(NoShared), Patient,
         "OpenShock accepts the API token, but this shocker GUID is not one of the 2 shockers it may use; "
         "check "
         "the shocker GUID."},
        {"one other shocker", Json(OwnList(ListedShocker(OtherGuid, "Leg"))), Json(NoShared), Patient,
         "OpenShock accepts the API token, but this shocker GUID is not the one shocker it may use; check "
         "the "
         "shocker GUID."},
        {"no shockers", Json(R"({"message":"","data":[]})"), Json(NoShared), Patient,
         "OpenShock accepts the API token, but it may use no shockers; add the shocker in OpenShock or have "
         "it "
         "shared with you."},
        {"paused", Json(OwnList(ListedShocker(ShockerGuid, "Neck", true))), Json(NoShared), Patient,
         "OpenShock accepts the API token, and it may use this shocker, \"Neck\", but the shocker is paused "
         "in "
         "OpenShock; resume it there."},
        {"wrong token",
         Status(401, "Unauthorized", R"({"title":"Unauthorized","detail":")" + Token + R"("})"),
         Json(NoShared), Patient,
         "The OpenShock API returned 401 Unauthorized: the API token is not valid; get a new token with "
         "\"Get a "
         "token in the browser...\"."},
        {"no permission", Status(403, "Forbidden", ""), Json(NoShared), Patient,
         "The OpenShock API returned 403 Forbidden: the API token may not list the shockers; give it the "
         "shockers.use permission."},
        {"shared list refused", Json(OwnList("")), Status(500, "Internal Server Error", "no " + Token),
         Patient, "The OpenShock API returned 500 Internal Server Error: no ***."},
        {"not a list", Json("<html>" + Token + "</html>"), Json(NoShared), Patient,
         "The OpenShock API did not answer with a list of shockers: <html>***</html>."},
        {"silent",
         {.Action = TFakeHttpsReply::TAction::NeverAnswer},
         Json(NoShared),
         Impatient,
         "Could not reach the OpenShock API: Timed out."},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TFakeHttpsServer Server;
        Server.SetReplyFor("/1/shockers/own", Case.Own);
        Server.SetReplyFor("/1/shockers/shared", Case.Shared);
        const TConnectionCheckResult Result =
            TOpenShockConnectionCheck(Token, ShockerGuid, "", Server.Endpoint(), Case.Timings).Run();
        EXPECT_FALSE(Result.Works);
        EXPECT_EQ(Result.Sentence, Case.Sentence);
    }
}

TEST(OpenShockConnectionCheck, AServerAddressThatIsNotValidIsSaidWithoutARequest) {
    TFakeHttpsServer Server;
    const TConnectionCheckResult Result =
        TOpenShockConnectionCheck(Token, ShockerGuid, "http://shock.example.org", Server.Endpoint(), Patient)
            .Run();
    EXPECT_FALSE(Result.Works);
    EXPECT_THAT(
        Result.Sentence,
        testing::StartsWith("The OpenShock server address \"http://shock.example.org\" is not valid"));
    EXPECT_EQ(Server.AcceptedConnections(), 0u);
}

TEST(OpenShockConnectionCheck, ReadsTheListsInAnyLetterCaseAndSkipsWhatIsNoShocker) {
    const auto Shockers = ReadOpenShockShockerList(
        R"({"Message":"","Data":[{"Id":"d1","Shockers":[{"Id":"A","Name":"One","IsPaused":true},7,"x",)"
        R"({"name":"Nameless"}]},{"id":"d2","shockers":"none"}]})");
    ASSERT_EQ(Shockers.size(), 2u);
    EXPECT_EQ(Shockers[0].Id, "A");
    EXPECT_EQ(Shockers[0].Name, "One");
    EXPECT_TRUE(Shockers[0].Paused);
    EXPECT_EQ(Shockers[1].Id, "");
    EXPECT_FALSE(Shockers[1].Paused);
    for (const std::string Body : {"", "[]", R"({"data":{}})", R"({"message":"x"})"})
        EXPECT_THROW(ReadOpenShockShockerList(Body), std::runtime_error) << Body;
}

// ---- PiShock ----

const std::string Username = "ann";
const std::string ApiKey = "k3y-Secret";

TPiShockTimings CheckTimings(std::chrono::milliseconds ReplyTimeout = 5000ms) {
    TPiShockTimings Timings;
    Timings.ReplyTimeout = ReplyTimeout;
    Timings.Connection.ConnectTimeout = 2000ms;
    Timings.Connection.OpeningTimeout = 2000ms;
    return Timings;
}

TEST(PiShockConnectionCheck, OpensWithTheCredentialsAndSendsOnlyThePing) {
    TFakePiShockBroker Broker;
    const TConnectionCheckResult Result =
        TPiShockConnectionCheck(Username, ApiKey, Broker.Endpoint(), CheckTimings()).Run();

    EXPECT_TRUE(Result.Works);
    EXPECT_EQ(Result.Sentence, "The PiShock broker accepts the user name and API key: it answered the PING.");
    ASSERT_EQ(Broker.OpeningRequests().size(), 1u);
    EXPECT_THAT(Broker.OpeningRequests()[0],
                HasSubstr("GET /v2?Username=ann&ApiKey=k3y-Secret HTTP/1.1\r\n"));
    ASSERT_EQ(Broker.Messages().size(), 1u);
    EXPECT_TRUE(IsPing(Broker.Messages()[0].Text));
}

TEST(PiShockConnectionCheck, SaysWhatIsWrongWithoutTheKey) {
    const struct {
        std::string Name;
        TBrokerOpening Opening;
        TBrokerAnswer Answer;
        std::chrono::milliseconds ReplyTimeout;
        std::string Sentence;
    } Cases[] = {
        {"error answer", TBrokerOpening::Accept, TBrokerAnswer::Error("Unknown key " + ApiKey), 5000ms,
         "The PiShock broker answered the PING with an error, so the user name or API key may be wrong: "
         "Unknown "
         "key ***."},
        {"opening refused", TBrokerOpening::HttpError, TBrokerAnswer::Ok(), 5000ms,
         "The PiShock broker refused the WebSocket handshake, so the user name or API key may be wrong."},
        {"closed",
         TBrokerOpening::Accept,
         {{}, TBrokerAnswer::TThen::Close},
         5000ms,
         "The PiShock broker did not answer the PING: The PiShock broker closed the connection."},
        {"silent", TBrokerOpening::Accept, TBrokerAnswer::Silence(), 300ms,
         "The PiShock broker did not answer the PING within 0.3 s."},
        {"silent opening", TBrokerOpening::StallAfterTcp, TBrokerAnswer::Ok(), 5000ms,
         "Could not reach the PiShock broker: Timed out."},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TFakePiShockBroker Broker;
        Broker.SetOpening(Case.Opening);
        Broker.SetResponder([Answer = Case.Answer](const std::string&, std::size_t) { return Answer; });
        TPiShockTimings Timings = CheckTimings(Case.ReplyTimeout);
        Timings.Connection.OpeningTimeout = 300ms;
        const TConnectionCheckResult Result =
            TPiShockConnectionCheck(Username, ApiKey, Broker.Endpoint(), Timings).Run();
        EXPECT_FALSE(Result.Works);
        EXPECT_EQ(Result.Sentence, Case.Sentence);
    }
}

TEST(PiShockConnectionCheck, NothingListensSaysSo) {
    const TConnectionCheckResult Result =
        TPiShockConnectionCheck(Username, ApiKey, TestEndpoint(UnusedLocalPort()), CheckTimings()).Run();
    EXPECT_FALSE(Result.Works);
    EXPECT_EQ(Result.Sentence, "Could not reach the PiShock broker: Connection refused.");
}

TEST(PiShockConnectionCheck, AbandonEndsTheOpeningAndTheWaitForThePing) {
    for (const TBrokerOpening Opening : {TBrokerOpening::StallAfterTcp, TBrokerOpening::Accept}) {
        SCOPED_TRACE(static_cast<int>(Opening));
        TFakePiShockBroker Broker;
        Broker.SetOpening(Opening);
        Broker.SetResponder([](const std::string&, std::size_t) { return TBrokerAnswer::Silence(); });
        TPiShockTimings Timings;
        TPiShockConnectionCheck Check(Username, ApiKey, Broker.Endpoint(), Timings);
        TConnectionCheckResult Result;
        const auto Took = AbandonedAfter(
            Check,
            [&] {
                return Opening == TBrokerOpening::Accept ? Broker.WaitForMessages(1, 5000ms)
                                                         : Broker.WaitForConnections(1, 5000ms);
            },
            Result);
        EXPECT_LT(Took, 2000ms);
        EXPECT_FALSE(Result.Works);
        EXPECT_EQ(Result.Sentence, ConnectionCheckStoppedText);
    }
}

} // namespace
