#include "devices/PavlokDevice.h"

#include "support/FakeHttpsServer.h"
#include "support/StalledResolver.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using ::testing::AllOf;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

namespace {

using namespace std::chrono_literals;

const std::string Token = "pk_live_5eCr3t-t0ken";

std::string ExpectedRequest(std::uint16_t Port, const std::string& Authorization, const std::string& Body) {
    return "POST /api/v5/stimulus/send HTTP/1.1\r\n"
           "Host: localhost:" +
           std::to_string(Port) +
           "\r\n"
           "Authorization: " +
           Authorization +
           "\r\n"
           "Content-Type: application/json\r\n"
           "Content-Length: " +
           std::to_string(Body.size()) +
           "\r\n"
           "Connection: close\r\n"
           "\r\n" +
           Body;
}

// The message a stimulus fails with, or "" when it succeeds.
std::string FailureOf(const std::function<void()>& Stimulus) {
    try {
        Stimulus();
    } catch (const EPavlokError& Error) {
        return Error.what();
    }
    return "";
}

class PavlokDeviceTest : public ::testing::Test {
protected:
    TFakeHttpsServer Server;
    // Short enough that a failing case ends quickly, long enough for a loaded 2-core machine.
    TPavlokDevice Device{Token, Server.Endpoint(), {2000ms, 2000ms}};

    std::string Answered(TFakeHttpsReply Reply) {
        Server.SetReply(std::move(Reply));
        return FailureOf([&] { Device.Zap(70); });
    }
};

struct TStimulusCase {
    const char* Operation;
    void (TPavlokDevice::*Call)(std::int32_t);
    std::int32_t Intensity;
    const char* Body;
};

TEST_F(PavlokDeviceTest, SendsOnePostPerStimulusByteForByte) {
    const TStimulusCase Cases[] = {
        {"Zap", &TPavlokDevice::Zap, 70,
         R"({ "stimulus" : { "stimulusType" : "zap", "stimulusValue" : 70 } })"},
        {"Vibrate", &TPavlokDevice::Vibrate, 100,
         R"({ "stimulus" : { "stimulusType" : "vibe", "stimulusValue" : 100 } })"},
        {"Beep", &TPavlokDevice::Beep, 0,
         R"({ "stimulus" : { "stimulusType" : "beep", "stimulusValue" : 0 } })"},
        {"Zap", &TPavlokDevice::Zap, -5,
         R"({ "stimulus" : { "stimulusType" : "zap", "stimulusValue" : -5 } })"},
        {"Beep", &TPavlokDevice::Beep, 150,
         R"({ "stimulus" : { "stimulusType" : "beep", "stimulusValue" : 150 } })"},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(std::string(Case.Operation) + " " + std::to_string(Case.Intensity));
        const auto Before = Server.Requests().size();
        EXPECT_EQ(FailureOf([&] { (Device.*Case.Call)(Case.Intensity); }), "");
        const auto Requests = Server.Requests();
        ASSERT_EQ(Requests.size(), Before + 1);
        EXPECT_EQ(Requests.back(), ExpectedRequest(Server.Port(), "Bearer " + Token, Case.Body));
    }
    EXPECT_EQ(std::string(Cases[0].Body).size(), 65u);
    // A fresh connection, with the host name for SNI, for every stimulus.
    EXPECT_EQ(Server.AcceptedConnections(), std::size(Cases));
    EXPECT_THAT(Server.ServerNames(), ::testing::Each(std::string("localhost")));
}

TEST_F(PavlokDeviceTest, AnEmptyTokenIsSentAsItIs) {
    Server.SetReply({.Status = 401, .Reason = "Unauthorized", .Body = R"({"error":"invalid token"})"});
    TPavlokDevice Anonymous("", Server.Endpoint(), {2000ms, 2000ms});

    EXPECT_EQ(FailureOf([&] { Anonymous.Vibrate(70); }),
              R"(The Pavlok API returned 401 Unauthorized: {"error":"invalid token"})");
    ASSERT_EQ(Server.Requests().size(), 1u);
    EXPECT_EQ(Server.Requests()[0],
              ExpectedRequest(Server.Port(), "Bearer ",
                              R"({ "stimulus" : { "stimulusType" : "vibe", "stimulusValue" : 70 } })"));
}

TEST_F(PavlokDeviceTest, OnlyStatus200CountsAsSuccess) {
    struct TCase {
        int Status;
        const char* Reason;
        const char* Body;
        const char* Message;
    };
    const TCase Cases[] = {
        {200, "OK", R"({"success":true})", ""},
        {201, "Created", "made", "The Pavlok API returned 201 Created: made"},
        {204, "No Content", "", "The Pavlok API returned 204 No Content: "},
        {302, "Found", "elsewhere", "The Pavlok API returned 302 Found: elsewhere"},
        {401, "Unauthorized", "who are you", "The Pavlok API returned 401 Unauthorized: who are you"},
        {500, "Internal Server Error", "oops", "The Pavlok API returned 500 Internal Server Error: oops"},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Status);
        TFakeHttpsReply Reply{.Status = Case.Status, .Reason = Case.Reason, .Body = Case.Body};
        if (Case.Status == 302)
            Reply.Headers = {{"Location", "https://localhost:" + std::to_string(Server.Port()) + "/moved"}};
        EXPECT_EQ(Answered(Reply), Case.Message);
    }
    // The redirect was not followed: one request per stimulus.
    EXPECT_EQ(Server.Requests().size(), std::size(Cases));
}

TEST_F(PavlokDeviceTest, ABodyThatEndsWithTheConnectionIsReadWhole) {
    // No Content-Length and no TLS close_notify: the server just hangs up after the body.
    TFakeHttpsReply Reply{.Status = 500, .Reason = "Internal Server Error", .Body = "all of it"};
    Reply.SendContentLength = false;
    Reply.ShutDownTls = false;
    EXPECT_EQ(Answered(Reply), "The Pavlok API returned 500 Internal Server Error: all of it");

    Reply.Status = 200;
    Reply.Reason = "OK";
    EXPECT_EQ(Answered(Reply), "");
}

TEST_F(PavlokDeviceTest, ResponseBodiesAreBoundedAt1MiB) {
    const std::string Largest(PavlokMaxResponseBody, 'x');
    EXPECT_EQ(Answered({.Status = 500, .Reason = "Error", .Body = Largest}),
              "The Pavlok API returned 500 Error: " + std::string(300, 'x') + "..."); // cut for the log

    EXPECT_EQ(Answered({.Body = Largest + "x"}),
              "Could not reach the Pavlok API: The answer was larger than 1 MiB");
    TFakeHttpsReply Endless{.Body = std::string(3 * PavlokMaxResponseBody, 'x')};
    Endless.SendContentLength = false;
    EXPECT_EQ(Answered(Endless), "Could not reach the Pavlok API: The answer was larger than 1 MiB");
}

TEST_F(PavlokDeviceTest, BrokenExchangesFailWithAReadableReason) {
    using TAction = TFakeHttpsReply::TAction;
    const std::string Closed = "Could not reach the Pavlok API: The connection was closed by the server";
    EXPECT_EQ(Answered({.Action = TAction::CloseAfterRequest}), Closed);
    EXPECT_EQ(Answered({.RawAnswer = "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nshort"}), Closed);
    EXPECT_THAT(Answered({.Action = TAction::CloseOnAccept}), StartsWith("Could not reach the Pavlok API: "));
    EXPECT_EQ(Answered({.RawAnswer = "<html>hello</html>\r\n\r\n"}),
              "Could not reach the Pavlok API: Malformed response (bad version)");
}

TEST_F(PavlokDeviceTest, AServerThatFallsSilentFailsAfterTheIoTimeout) {
    using TAction = TFakeHttpsReply::TAction;
    TPavlokDevice Impatient(Token, Server.Endpoint(), {2000ms, 300ms});
    // Silent before the TLS handshake, or after the request has arrived.
    for (const auto Action : {TAction::SilentOnAccept, TAction::NeverAnswer}) {
        SCOPED_TRACE(static_cast<int>(Action));
        Server.SetReply({.Action = Action});
        const auto Start = std::chrono::steady_clock::now();
        EXPECT_EQ(FailureOf([&] { Impatient.Beep(70); }), "Could not reach the Pavlok API: Timed out");
        const auto Elapsed = std::chrono::steady_clock::now() - Start;
        EXPECT_GE(Elapsed, 300ms);
        EXPECT_LT(Elapsed, 10s);
    }
    EXPECT_EQ(Server.Requests().size(), 1u);
}

TEST_F(PavlokDeviceTest, TwoStimuliAtOnceSendTwoIndependentRequests) {
    // The delay keeps both exchanges open at the same time.
    Server.SetReply({.Delay = 200ms});
    auto First = std::async(std::launch::async, [&] { return FailureOf([&] { Device.Zap(10); }); });
    auto Second = std::async(std::launch::async, [&] { return FailureOf([&] { Device.Beep(20); }); });
    EXPECT_EQ(First.get(), "");
    EXPECT_EQ(Second.get(), "");

    EXPECT_EQ(Server.AcceptedConnections(), 2u);
    EXPECT_THAT(
        Server.Requests(),
        ::testing::UnorderedElementsAre(
            ExpectedRequest(Server.Port(), "Bearer " + Token,
                            R"({ "stimulus" : { "stimulusType" : "zap", "stimulusValue" : 10 } })"),
            ExpectedRequest(Server.Port(), "Bearer " + Token,
                            R"({ "stimulus" : { "stimulusType" : "beep", "stimulusValue" : 20 } })")));
}

TEST_F(PavlokDeviceTest, LaterStimuliResumeTheTlsSessionTheServerOffered) {
    for (int I = 0; I < 3; ++I)
        ASSERT_EQ(FailureOf([&] { Device.Zap(70); }), "");
    EXPECT_EQ(Server.AcceptedConnections(), 3u);
    EXPECT_THAT(Server.ResumedSessions(), ::testing::ElementsAre(false, true, true));
}

TEST(PavlokDeviceReach, AHostNameLookupThatNeverAnswersEndsAtTheConnectTimeout) {
    TStalledResolver Stalled;
    TPavlokDevice Device(Token, {"api.invalid", 443, {}, Stalled.Resolver()}, {300ms, 2000ms});
    const auto Started = std::chrono::steady_clock::now();
    EXPECT_EQ(FailureOf([&] { Device.Zap(70); }),
              "Could not reach the Pavlok API: The host name lookup timed out");
    EXPECT_LT(std::chrono::steady_clock::now() - Started, 5s);
}

TEST(PavlokDeviceReach, ConnectionRefused) {
    TPavlokDevice Device(Token, TestEndpoint(UnusedLocalPort()), {2000ms, 2000ms});
    EXPECT_EQ(FailureOf([&] { Device.Zap(70); }), "Could not reach the Pavlok API: Connection refused");
}

// What the limits count: only a failure that surely sent nothing says so.
TEST(PavlokDeviceReach, AFailureSaysWhetherTheStimulusMayHaveArrived) {
    using TAction = TFakeHttpsReply::TAction;
    TFakeHttpsServer Server;
    const THostResolver NoSuchHost =
        std::make_shared<const std::function<std::vector<std::string>(const std::string&)>>(
            [](const std::string&) -> std::vector<std::string> {
                throw std::runtime_error("Host not found");
            });
    struct TCase {
        const char* Name;
        ServiceEndpoint Endpoint;
        TFakeHttpsReply Reply;
        EStimulusFate Fate;
    };
    const TCase Cases[] = {
        {"host not found", {"api.invalid", 443, {}, NoSuchHost}, {}, EStimulusFate::NotSent},
        {"connection refused", TestEndpoint(UnusedLocalPort()), {}, EStimulusFate::NotSent},
        {"silent before the handshake",
         Server.Endpoint(),
         {.Action = TAction::SilentOnAccept},
         EStimulusFate::NotSent},
        {"the service answered an error",
         Server.Endpoint(),
         {.Status = 503, .Reason = "Unavailable"},
         EStimulusFate::NotSent},
        {"no answer after the request",
         Server.Endpoint(),
         {.Action = TAction::NeverAnswer},
         EStimulusFate::MayHaveArrived},
        {"closed after the request",
         Server.Endpoint(),
         {.Action = TAction::CloseAfterRequest},
         EStimulusFate::MayHaveArrived},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        Server.SetReply(Case.Reply);
        TPavlokDevice Device(Token, Case.Endpoint, {2000ms, 300ms});
        try {
            Device.Zap(70);
            ADD_FAILURE() << "The stimulus was delivered.";
        } catch (const EPavlokError& Error) {
            EXPECT_EQ(Error.Fate(), Case.Fate) << Error.what();
        }
    }
}

TEST(PavlokDeviceReach, AnUntrustedCertificateIsRefused) {
    TFakeHttpsServer Impostor(TTestCertificate::Untrusted);
    TPavlokDevice Device(Token, Impostor.Endpoint(), {2000ms, 2000ms});

    EXPECT_EQ(FailureOf([&] { Device.Zap(70); }),
              "Could not reach the Pavlok API: certificate verify failed (self-signed certificate)");
    EXPECT_TRUE(Impostor.Requests().empty());
}

TEST(PavlokDeviceReach, AnswersReachTheLogOnOneLineShortAndWithoutTheToken) {
    struct TCase {
        std::string Token;
        std::string Reason;
        std::string Body;
    };
    std::string Huge;
    while (Huge.size() < PavlokMaxResponseBody - 100)
        Huge += "echo: Bearer " + Token + "\r\n";
    const TCase Cases[] = {
        // Tokens made of what replaces them: scrubbing them once looped for ever.
        {"*", "Bad *", "got * and ***"},
        {"**", "Unauthorized", "a**b***c****"},
        {"***", "Unauthorized", "*****"},
        {"err", "Bad Request", "error: token err is wrong"}, // a part of the answer's words
        {R"(a/b"c\d)", "Bad Request", R"({"echo":"Bearer a\/b\"c\\d","again":"a/b\"c\\d"})"}, // JSON-escaped
        {Token, "Bad\tRequest", "line one\r\n[2026-01-01 10:00:00] a forged line\nlast\xE2\x80\xA8" + Token},
        {Token, "Bad Request", Huge},
    };
    TFakeHttpsServer Server;
    for (const TCase& Case : Cases) {
        Server.SetReply({.Status = 400, .Reason = Case.Reason, .Body = Case.Body});
        TPavlokDevice Device(Case.Token, Server.Endpoint(), {2000ms, 2000ms});
        const auto Started = std::chrono::steady_clock::now();
        const std::string Message = FailureOf([&] { Device.Zap(70); });
        EXPECT_LT(std::chrono::steady_clock::now() - Started, 3s) << Case.Token;
        EXPECT_THAT(Message, StartsWith("The Pavlok API returned 400 ")) << Case.Token;
        EXPECT_EQ(Message.find(Case.Token), std::string::npos) << Message;
        EXPECT_EQ(std::count_if(Message.begin(), Message.end(),
                                [](char C) { return static_cast<unsigned char>(C) < 0x20; }),
                  0)
            << Message;
        EXPECT_EQ(Message.find("\xE2\x80\xA8"), std::string::npos) << Message; // Unicode line separator
        EXPECT_LE(Message.size(), 700u) << Message.substr(0, 1000);
    }
    // The answer around the token is kept, so the user still learns what the service said.
    Server.SetReply({.Status = 401, .Reason = "Unauthorized", .Body = "bad token " + Token + "\n"});
    TPavlokDevice Device(Token, Server.Endpoint(), {2000ms, 2000ms});
    EXPECT_EQ(FailureOf([&] { Device.Zap(70); }), "The Pavlok API returned 401 Unauthorized: bad token *** ");
}

TEST(PavlokDeviceReach, ATokenWithALineBreakCannotAddHeaderLines) {
    TFakeHttpsServer Server;
    TPavlokDevice Device("abc\r\nX-Injected: yes", Server.Endpoint(), {2000ms, 2000ms});

    EXPECT_EQ(FailureOf([&] { Device.Zap(70); }),
              "Could not reach the Pavlok API: The API token contains a control character");
    EXPECT_EQ(Server.AcceptedConnections(), 0u);
}

} // namespace
