#include "devices/PiShockBrokerConnection.h"

#include "support/FakeHttpsServer.h"
#include "support/FakePiShockBroker.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <regex>
#include <string>

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

using namespace std::chrono_literals;
using TClock = std::chrono::steady_clock;

const std::string Username = "ann";
const std::string ApiKey = "k3y-Secret";

TPiShockConnectionTimings ShortOpening() {
    TPiShockConnectionTimings Timings;
    Timings.ConnectTimeout = 2000ms;
    Timings.OpeningTimeout = 300ms;
    return Timings;
}

// Asks until a reply is there; a reply in flight may take a few receive waits on a busy machine.
TReply NextReply(TPiShockBrokerConnection& Connection) {
    const auto GiveUp = TClock::now() + 5s;
    TReply Reply;
    while (!Connection.ReceiveReply(Reply))
        if (TClock::now() > GiveUp)
            throw std::runtime_error("no reply within 5 s");
    return Reply;
}

// The message of what the constructor raised, or "" when it opened the connection.
std::string OpeningError(const ServiceEndpoint& Endpoint, const TPiShockConnectionTimings& Timings = {}) {
    try {
        TPiShockBrokerConnection Connection(Username, ApiKey, Endpoint, Timings);
    } catch (const std::exception& Error) {
        return Error.what();
    }
    return "";
}

TEST(PiShockBrokerConnection, EncodesCredentialsWithTheBrokersOwnTable) {
    const struct {
        std::string Value;
        std::string Encoded;
    } Cases[] = {
        {"", ""},
        {"a b", "a%20b"},
        {"a_b~c", "a%5Fb%7Ec"},
        {"k+/y", "k%2B%2Fy"},
        {"x-y.z*", "x-y.z*"},
        {"!$'(),", "!$'(),"},
        {"\"#%&:;<=>?@[\\]^`{|}", "%22%23%25%26%3A%3B%3C%3D%3E%3F%40%5B%5C%5D%5E%60%7B%7C%7D"},
        {"J\xC3\xB6rg", "J%C3%B6rg"}, // a non-ASCII letter, byte by byte
        {std::string("\x01\x1F\x7F", 3), "%01%1F%7F"},
        {"Az09", "Az09"},
    };
    for (const auto& Case : Cases)
        EXPECT_EQ(EncodeBrokerQueryValue(Case.Value), Case.Encoded) << Case.Value;
}

TEST(PiShockBrokerConnection, SendsExactlyTheOpeningRequestAndAFreshKeyEachTime) {
    TFakePiShockBroker Broker;
    { TPiShockBrokerConnection First("J\xC3\xB6rg P_", "k+/-.*~", Broker.Endpoint()); }
    { TPiShockBrokerConnection Second("", "", Broker.Endpoint()); }

    const auto Requests = Broker.OpeningRequests();
    ASSERT_EQ(Requests.size(), 2u);
    const std::regex Shape("GET (\\S*) HTTP/1\\.1\r\n"
                           "Host: localhost\r\n"
                           "Upgrade: websocket\r\n"
                           "Connection: Upgrade\r\n"
                           "Origin: localhost\r\n"
                           "Sec-WebSocket-Key: ([A-Za-z0-9+/]{22}==)\r\n"
                           "Sec-WebSocket-Version: 13\r\n"
                           "\r\n");
    std::smatch First, Second;
    ASSERT_TRUE(std::regex_match(Requests[0], First, Shape)) << Requests[0];
    ASSERT_TRUE(std::regex_match(Requests[1], Second, Shape)) << Requests[1];
    EXPECT_EQ(First[1], "/v2?Username=J%C3%B6rg%20P%5F&ApiKey=k%2B%2F-.*%7E");
    EXPECT_EQ(Second[1], "/v2?Username=&ApiKey=");
    EXPECT_NE(First[2], Second[2]);
}

TEST(PiShockBrokerConnection, RefusedOpeningsRaiseTheRefusal) {
    for (const TBrokerOpening Opening : {TBrokerOpening::WrongAccept, TBrokerOpening::HttpError}) {
        TFakePiShockBroker Broker;
        Broker.SetOpening(Opening);
        EXPECT_EQ(OpeningError(Broker.Endpoint()), "The PiShock broker refused the WebSocket handshake");
    }
}

TEST(PiShockBrokerConnection, FailuresToOpenReadWellAndNeverQuoteTheKey) {
    TFakePiShockBroker Stalling;
    Stalling.SetOpening(TBrokerOpening::StallAfterTcp);
    TFakePiShockBroker Untrusted(TTestCertificate::Untrusted);

    const auto Started = TClock::now();
    const std::string Stalled = OpeningError(Stalling.Endpoint(), ShortOpening());
    EXPECT_LT(TClock::now() - Started, 5s) << "the opening limit did not end the attempt";
    EXPECT_EQ(Stalled, "Timed out");

    const std::string Refused = OpeningError(TestEndpoint(UnusedLocalPort()));
    EXPECT_EQ(Refused, "Connection refused");

    const std::string NotTrusted = OpeningError(Untrusted.Endpoint());
    EXPECT_THAT(NotTrusted, HasSubstr("certificate verify failed"));

    for (const std::string& Message : {Stalled, Refused, NotTrusted})
        EXPECT_THAT(Message, Not(HasSubstr("Secret")));
}

TEST(PiShockBrokerConnection, ReadsOnlyIsErrorAndMessageFromReplies) {
    TFakePiShockBroker Broker;
    Broker.SetResponder(
        [](const std::string& Message, std::size_t) { return TBrokerAnswer::Reply(Message); });
    TPiShockBrokerConnection Connection(Username, ApiKey, Broker.Endpoint());

    const struct {
        std::string Received;
        bool IsError;
        std::string Message; // empty: the whole received text
    } Cases[] = {
        {R"({"IsError":false,"Message":"Sent","OriginalCommand":{}})", false, "Sent"},
        {R"({"Message":"No such shocker","IsError":true})", true, "No such shocker"},
        {R"({"IsError":false})", false, ""},
        {R"({"IsError":false,"Message":5})", false, ""},
        {R"({"Message":"Who are you"})", true, "Who are you"},
        {R"({"IsError":"false","Message":"Quoted"})", true, "Quoted"},
        {R"({"ErrorCode":3})", true, ""},
        {R"([{"IsError":false}])", true, ""},
        {"42", true, ""},
        {R"("text")", true, ""},
        {"null", true, ""},
    };
    for (const auto& Case : Cases) {
        Connection.Send(Case.Received);
        const TReply Reply = NextReply(Connection);
        EXPECT_EQ(Reply.IsError, Case.IsError) << Case.Received;
        EXPECT_EQ(Reply.Message, Case.Message.empty() ? Case.Received : Case.Message) << Case.Received;
    }
}

TEST(PiShockBrokerConnection, QueuesEveryReplyOfOneRecordAndStaysOpen) {
    TFakePiShockBroker Broker;
    Broker.SetResponder([](const std::string&, std::size_t) {
        return TBrokerAnswer{{R"({"IsError":false,"Message":"one"})", R"({"IsError":true,"Message":"two"})"}};
    });
    TPiShockBrokerConnection Connection(Username, ApiKey, Broker.Endpoint());
    Connection.Send("hello");

    EXPECT_EQ(NextReply(Connection).Message, "one");
    TReply Second;
    ASSERT_TRUE(Connection.ReceiveReply(Second));
    EXPECT_EQ(Second.Message, "two");
    Connection.Send("again");
    EXPECT_EQ(NextReply(Connection).Message, "one");
}

TEST(PiShockBrokerConnection, HandsOutTheLastReplyBeforeReportingTheClose) {
    TFakePiShockBroker Broker;
    Broker.SetResponder([](const std::string&, std::size_t) {
        return TBrokerAnswer{{R"({"IsError":false,"Message":"bye"})"}, TBrokerAnswer::TThen::Close};
    });
    TPiShockBrokerConnection Connection(Username, ApiKey, Broker.Endpoint());
    Connection.Send("hello");
    EXPECT_EQ(NextReply(Connection).Message, "bye");

    const auto GiveUp = TClock::now() + 5s;
    TReply Reply;
    try {
        while (!Connection.ReceiveReply(Reply))
            ASSERT_LT(TClock::now(), GiveUp) << "the close was never noticed";
        FAIL() << "a reply after the close: " << Reply.Message;
    } catch (const EPiShockError& Error) {
        EXPECT_STREQ(Error.what(), "The PiShock broker closed the connection");
    }
    EXPECT_THROW(Connection.Send("more"), EPiShockError);
    EXPECT_THROW(Connection.ReceiveReply(Reply), EPiShockError);
}

TEST(PiShockBrokerConnection, TextThatIsNotJsonRaisesTheReadersErrorButKeepsTheConnection) {
    TFakePiShockBroker Broker;
    Broker.SetResponder([](const std::string& Message, std::size_t) {
        return TBrokerAnswer::Reply(Message == "garbage" ? "<html>"
                                                         : R"({"IsError":false,"Message":"fine"})");
    });
    TPiShockBrokerConnection Connection(Username, ApiKey, Broker.Endpoint());
    Connection.Send("garbage");
    EXPECT_THROW(NextReply(Connection), nlohmann::json::parse_error);

    Connection.Send("next");
    EXPECT_EQ(NextReply(Connection).Message, "fine");
}

TEST(PiShockBrokerConnection, ReceiveWaitsAboutTheReceiveWaitWhenNothingArrives) {
    TFakePiShockBroker Broker;
    TPiShockBrokerConnection Connection(Username, ApiKey, Broker.Endpoint());
    TReply Reply;
    const auto Started = TClock::now();
    EXPECT_FALSE(Connection.ReceiveReply(Reply));
    const auto Waited = TClock::now() - Started;
    EXPECT_GE(Waited, 10ms);
    EXPECT_LT(Waited, 1s);
}

} // namespace
