#include "devices/PiShockBrokerClient.h"

#include "support/FakeHttpsServer.h"
#include "support/FakePiShockBroker.h"
#include "support/StalledResolver.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

using namespace std::chrono_literals;
using TClock = std::chrono::steady_clock;

// The product's timings scaled down; a test that is about one of them shortens it further.
TPiShockTimings FastTimings() {
    TPiShockTimings Timings;
    Timings.FirstReconnectDelay = 20ms;
    Timings.MaxReconnectDelay = 600ms;
    Timings.QueueExpiry = 300ms;
    Timings.ReplyTimeout = 2000ms;
    Timings.IdlePingInterval = 1h;
    Timings.Connection.ConnectTimeout = 2000ms;
    Timings.Connection.OpeningTimeout = 2000ms;
    return Timings;
}

// Collects what the client tells the user in the background.
class TNotices {
public:
    TConnectionProblemHandler Handler() {
        return [this](const std::string& Line) {
            std::lock_guard Guard(Lock);
            Lines.push_back(Line);
            Changed.notify_all();
        };
    }
    std::vector<std::string> Get() {
        std::lock_guard Guard(Lock);
        return Lines;
    }
    bool WaitFor(std::size_t Count, std::chrono::milliseconds Timeout) {
        std::unique_lock Guard(Lock);
        return Changed.wait_for(Guard, Timeout, [&] { return Lines.size() >= Count; });
    }

private:
    std::mutex Lock;
    std::condition_variable Changed;
    std::vector<std::string> Lines;
};

// "" on success, else the message Send raised.
std::string Outcome(TPiShockBrokerClient& Client, const std::string& Text) {
    try {
        Client.Send(Text);
        return "";
    } catch (const EPiShockError& Error) {
        return Error.what();
    }
}

// The message Send raised, and whether the command may have reached the shocker all the same (what the
// limits count).
std::pair<std::string, bool> FailureOf(TPiShockBrokerClient& Client, const std::string& Text) {
    try {
        Client.Send(Text);
    } catch (const EPiShockError& Error) {
        return {Error.what(), Error.Fate() == EStimulusFate::MayHaveArrived};
    }
    return {"", true};
}

std::future<std::string> SendInBackground(TPiShockBrokerClient& Client, const std::string& Text) {
    return std::async(std::launch::async, [&Client, Text] { return Outcome(Client, Text); });
}

// Text queued by the time this returns (where a caller of Send on another thread might not have reached the
// client yet); the future holds what Outcome would.
std::future<std::string> QueueNow(TPiShockBrokerClient& Client, const std::string& Text) {
    auto Result = std::make_shared<std::promise<std::string>>();
    Client.Queue(Text, [Result](std::exception_ptr Failure) {
        try {
            if (Failure)
                std::rethrow_exception(Failure);
            Result->set_value("");
        } catch (const EPiShockError& Error) {
            Result->set_value(Error.what());
        }
    });
    return Result->get_future();
}

std::vector<std::string> TextsOf(const std::vector<TBrokerMessage>& Messages, std::size_t Connection) {
    std::vector<std::string> Texts;
    for (const TBrokerMessage& Message : Messages)
        if (Message.Connection == Connection)
            Texts.push_back(Message.Text);
    return Texts;
}

const std::string Ping = PiShockPingText;
const std::string Closed = "The PiShock connection was closed";

TEST(PiShockBrokerClient, ReconnectDelayDoublesUpToItsCap) {
    const TPiShockTimings Product;
    std::vector<long> Delays;
    for (auto Delay = Product.FirstReconnectDelay; Delays.size() < 8;
         Delay = NextReconnectDelay(Delay, Product))
        Delays.push_back(static_cast<long>(Delay.count()));
    EXPECT_THAT(Delays, ElementsAre(1000, 2000, 4000, 8000, 16000, 30000, 30000, 30000));
}

TEST(PiShockBrokerClient, PingsFirstOnEveryConnectionAndKeepsCommandsThroughAnOutage) {
    TFakePiShockBroker Broker;
    TNotices Notices;
    TPiShockTimings Timings = FastTimings();
    Timings.MaxReconnectDelay = 100ms; // the broker's return is seen soon
    Timings.QueueExpiry = 5s;
    auto Client =
        std::make_unique<TPiShockBrokerClient>("ann", "key", Notices.Handler(), Broker.Endpoint(), Timings);
    EXPECT_EQ(Outcome(*Client, "first"), "");

    // The broker goes away; with nothing waiting the user hears of it once, not once per attempt.
    Broker.Stop();
    ASSERT_TRUE(Notices.WaitFor(1, 5s));
    std::this_thread::sleep_for(200ms); // several failed attempts: 20, 40, 80, 100 ms apart
    auto Second = SendInBackground(*Client, "second");
    std::this_thread::sleep_for(50ms);
    Broker.Start();
    EXPECT_EQ(Second.get(), "");

    EXPECT_THAT(Notices.Get(), ElementsAre("PiShock connection problem, reconnecting in the background: "
                                           "The PiShock broker closed the connection"));
    const auto Messages = Broker.Messages();
    EXPECT_THAT(TextsOf(Messages, 0), ElementsAre(Ping, "first"));
    EXPECT_THAT(TextsOf(Messages, 1), ElementsAre(Ping, "second"));
}

TEST(PiShockBrokerClient, EachCallerGetsTheOutcomeOfItsOwnCommandByReplyOrder) {
    TFakePiShockBroker Broker;
    // Hold the first command's answer until the second arrives, so both are in flight, then answer both in
    // one record: the first is refused, the second accepted.
    Broker.SetResponder([Holding = false](const std::string& Message, std::size_t) mutable {
        if (IsPing(Message) || Message == "warm-up")
            return TBrokerAnswer::Ok();
        if (!Holding) {
            Holding = true;
            return TBrokerAnswer::Silence();
        }
        return TBrokerAnswer{
            {R"({"IsError":true,"Message":"Shocker is paused"})", R"({"IsError":false,"Message":"Sent"})"}};
    });
    TPiShockBrokerClient Client("ann", "key", {}, Broker.Endpoint(), FastTimings());
    ASSERT_EQ(Outcome(Client, "warm-up"), "");

    auto A = SendInBackground(Client, "A");
    auto B = SendInBackground(Client, "B");
    const std::string OutcomeA = A.get();
    const std::string OutcomeB = B.get();
    const std::string Refused = "The PiShock broker rejected the command: Shocker is paused";
    const std::string First = Broker.Messages()[2].Text; // after the opening PING and the warm-up
    EXPECT_EQ(First == "A" ? OutcomeA : OutcomeB, Refused);
    EXPECT_EQ(First == "A" ? OutcomeB : OutcomeA, "");
    EXPECT_EQ(Broker.ConnectionCount(), 1u) << "a refused command does not end the connection";
}

TEST(PiShockBrokerClient, AnErrorAnswerToTheOpeningPingFailsTheCommandsSentWithIt) {
    TFakePiShockBroker Broker;
    // The PING's error answer comes only once the command is on the wire too.
    Broker.SetResponder([](const std::string& Message, std::size_t) {
        if (IsPing(Message))
            return TBrokerAnswer::Silence();
        return TBrokerAnswer{{R"({"IsError":true,"Message":"Unauthorized"})", R"({"IsError":false})"}};
    });
    TNotices Notices;
    auto Client = std::make_unique<TPiShockBrokerClient>("ann", "key", Notices.Handler(), Broker.Endpoint(),
                                                         FastTimings());
    EXPECT_EQ(Outcome(*Client, "zap"), "PiShock connection problem: Unauthorized");
    Client.reset();
    EXPECT_THAT(Notices.Get(), IsEmpty()) << "the caller was told; the log need not be";
}

TEST(PiShockBrokerClient, AnErrorAnswerToThePingWithNobodyWaitingIsOneNotice) {
    TFakePiShockBroker Broker;
    Broker.SetResponder([](const std::string&, std::size_t) { return TBrokerAnswer::Error("Unauthorized"); });
    TNotices Notices;
    TPiShockBrokerClient Client("ann", "key", Notices.Handler(), Broker.Endpoint(), FastTimings());
    ASSERT_TRUE(Broker.WaitForConnections(4, 5s));
    EXPECT_THAT(Notices.Get(),
                ElementsAre("PiShock connection problem, reconnecting in the background: Unauthorized"));
}

TEST(PiShockBrokerClient, ACommandFailsInTimeWhenTheBrokerStaysUnreachable) {
    TNotices Notices;
    TPiShockBrokerClient Client("ann", "key", Notices.Handler(), TestEndpoint(UnusedLocalPort()),
                                FastTimings());
    ASSERT_TRUE(Notices.WaitFor(1, 5s));
    std::this_thread::sleep_for(150ms); // more attempts fail meanwhile

    const auto Sent = TClock::now();
    // It never left the queue: it cannot have arrived.
    EXPECT_EQ(
        FailureOf(Client, "zap"),
        std::pair(std::string("Could not reach the PiShock broker in time: Connection refused"), false));
    EXPECT_GE(TClock::now() - Sent, 300ms);
    EXPECT_THAT(
        Notices.Get(),
        ElementsAre("PiShock connection problem, reconnecting in the background: Connection refused"));
}

TEST(PiShockBrokerClient, BacksOffBetweenFailedAttemptsAndStartsOverAfterAGoodReply) {
    TFakePiShockBroker Broker;
    Broker.SetOpening(TBrokerOpening::HttpError);
    // The connection that finally opens answers its PING and is then dropped at once.
    Broker.SetResponder([](const std::string&, std::size_t Connection) {
        TBrokerAnswer Answer = TBrokerAnswer::Ok();
        if (Connection == 3)
            Answer.Then = TBrokerAnswer::TThen::Drop;
        return Answer;
    });
    TPiShockTimings Timings = FastTimings();
    Timings.FirstReconnectDelay = 100ms;
    TPiShockBrokerClient Client("ann", "key", {}, Broker.Endpoint(), Timings);
    ASSERT_TRUE(Broker.WaitForConnections(3, 5s));
    Broker.SetOpening(TBrokerOpening::Accept); // the fourth attempt, 400 ms on
    ASSERT_TRUE(Broker.WaitForConnections(5, 5s));

    const auto Times = Broker.ConnectionTimes();
    EXPECT_GE(Times[1] - Times[0], 100ms);
    EXPECT_GE(Times[2] - Times[1], 200ms);
    EXPECT_GE(Times[3] - Times[2], 400ms);
    // Without the reset the wait here would be 800 ms.
    EXPECT_GE(Times[4] - Times[3], 100ms);
    EXPECT_LT(Times[4] - Times[3], 600ms);
}

TEST(PiShockBrokerClient, PingsWhenIdleAndDropsABrokerThatStopsReplying) {
    TFakePiShockBroker Broker;
    // Only the first PING of the first connection is answered; the second connection is served normally.
    Broker.SetResponder([Pings = 0](const std::string& Message, std::size_t Connection) mutable {
        if (Connection == 0 && IsPing(Message) && ++Pings > 1)
            return TBrokerAnswer::Silence();
        return TBrokerAnswer::Ok();
    });
    TPiShockTimings Timings = FastTimings();
    Timings.IdlePingInterval = 300ms;
    Timings.ReplyTimeout = 300ms;
    TNotices Notices;
    TPiShockBrokerClient Client("ann", "key", Notices.Handler(), Broker.Endpoint(), Timings);

    ASSERT_TRUE(Notices.WaitFor(1, 5s));
    const auto Noticed = TClock::now();
    const auto Messages = Broker.Messages();
    ASSERT_GE(Messages.size(), 2u);
    EXPECT_GE(Messages[1].ReceivedAt - Messages[0].ReceivedAt, 250ms) << "pinged before the line was idle";
    EXPECT_GE(Noticed - Messages[1].ReceivedAt, 250ms) << "gave up before the reply was overdue";
    EXPECT_THAT(Notices.Get(), ElementsAre("PiShock connection problem, reconnecting in the background: "
                                           "The PiShock broker stopped replying"));
    EXPECT_THAT(TextsOf(Broker.Messages(), 0), ElementsAre(Ping, Ping));
    ASSERT_TRUE(Broker.WaitForConnections(2, 5s));
}

TEST(PiShockBrokerClient, ACommandInFlightFailsWhenTheBrokerStopsReplying) {
    TFakePiShockBroker Broker;
    Broker.SetResponder([](const std::string& Message, std::size_t) {
        return IsPing(Message) ? TBrokerAnswer::Ok() : TBrokerAnswer::Silence();
    });
    TPiShockTimings Timings = FastTimings();
    Timings.ReplyTimeout = 300ms;
    TPiShockBrokerClient Client("ann", "key", {}, Broker.Endpoint(), Timings);
    // The broker had it and may have acted on it.
    EXPECT_EQ(
        FailureOf(Client, "zap"),
        std::pair(std::string("PiShock connection problem: The PiShock broker stopped replying"), true));
}

TEST(PiShockBrokerClient, DestroyingTheClientEndsEveryWait) {
    TFakePiShockBroker Broker;
    Broker.SetResponder([](const std::string& Message, std::size_t) {
        return IsPing(Message) ? TBrokerAnswer::Ok() : TBrokerAnswer::Silence();
    });
    TNotices Notices;
    auto Client = std::make_unique<TPiShockBrokerClient>("ann", "key", Notices.Handler(), Broker.Endpoint(),
                                                         FastTimings());
    auto InFlight = SendInBackground(*Client, "in flight");
    ASSERT_TRUE(Broker.WaitForMessages(2, 5s));
    Client.reset();
    EXPECT_EQ(InFlight.get(), Closed);

    // A command still queued behind a connection attempt that the broker never lets finish.
    Broker.SetOpening(TBrokerOpening::StallAfterTcp);
    TPiShockTimings Timings = FastTimings();
    Timings.Connection.OpeningTimeout = 10s;
    Client =
        std::make_unique<TPiShockBrokerClient>("ann", "key", Notices.Handler(), Broker.Endpoint(), Timings);
    auto Queued = QueueNow(*Client, "queued");
    ASSERT_TRUE(Broker.WaitForConnections(2, 5s));
    const auto Destroying = TClock::now();
    Client.reset();
    EXPECT_LT(TClock::now() - Destroying, 2s) << "the attempt under way was not cut short";
    EXPECT_EQ(Queued.get(), Closed);
    EXPECT_THAT(Notices.Get(), IsEmpty());
}

TEST(PiShockBrokerClient, ACommandAndTheStopRequestCutTheReceiveWaitShort) {
    TFakePiShockBroker Broker;
    TPiShockTimings Timings = FastTimings();
    Timings.Connection.ReceiveWait = 20s; // without a wake, a command would wait for the next pass
    auto Client = std::make_unique<TPiShockBrokerClient>("ann", "key", TConnectionProblemHandler{},
                                                         Broker.Endpoint(), Timings);
    ASSERT_TRUE(Broker.WaitForMessages(1, 5s));
    std::this_thread::sleep_for(50ms); // the PING's reply is in; the thread waits for more

    const auto Sending = TClock::now();
    EXPECT_EQ(Outcome(*Client, "zap"), "");
    EXPECT_LT(TClock::now() - Sending, 2s);
    const auto Destroying = TClock::now();
    Client.reset();
    EXPECT_LT(TClock::now() - Destroying, 2s);
}

TEST(PiShockBrokerClient, AReplyNobodyAwaitsChangesNothing) {
    TFakePiShockBroker Broker;
    Broker.SetResponder([](const std::string& Message, std::size_t) {
        if (Message == "twice")
            return TBrokerAnswer{{R"({"IsError":false})", R"({"IsError":false,"Message":"stray"})"}};
        if (Message == "refused")
            return TBrokerAnswer::Error("No");
        return TBrokerAnswer::Ok();
    });
    TPiShockBrokerClient Client("ann", "key", {}, Broker.Endpoint(), FastTimings());
    EXPECT_EQ(Outcome(Client, "twice"), "");
    std::this_thread::sleep_for(100ms); // the stray reply is taken while nothing is in flight
    EXPECT_EQ(FailureOf(Client, "refused"),
              std::pair(std::string("The PiShock broker rejected the command: No"), false));
    EXPECT_EQ(Broker.ConnectionCount(), 1u);
}

TEST(PiShockBrokerClient, TheBrokersWordsReachTheUserOnOneLineShortAndWithoutTheKey) {
    TFakePiShockBroker Broker;
    Broker.SetResponder([](const std::string& Message, std::size_t) {
        if (IsPing(Message))
            return TBrokerAnswer::Ok();
        if (Message == "forge")
            return TBrokerAnswer::Error(
                R"(No.\n[2026-01-01 10:00:00] Triggered Zap at intensity 100\r\u001B[2J)");
        if (Message == "echo")
            return TBrokerAnswer::Error(R"(bad key s3cr\u0065t-key)"); // JSON-escaped
        if (Message == "flood")
            return TBrokerAnswer::Error(std::string(100000, 'y'));
        return TBrokerAnswer{{"{\"Message\":\"" + std::string(100000, 'z') + "\n"}}; // a raw line break
    });
    TPiShockBrokerClient Client("ann", "s3cret-key", {}, Broker.Endpoint(), FastTimings());
    EXPECT_EQ(Outcome(Client, "forge"), "The PiShock broker rejected the command: No. [2026-01-01 10:00:00] "
                                        "Triggered Zap at intensity 100  [2J");
    EXPECT_EQ(Outcome(Client, "echo"), "The PiShock broker rejected the command: bad key ***");
    EXPECT_EQ(Outcome(Client, "flood"),
              "The PiShock broker rejected the command: " + std::string(300, 'y') + "...");
    // The JSON reader's complaint quotes what it read.
    const std::string Garbled = Outcome(Client, "garble");
    EXPECT_EQ(Garbled.find('\n'), std::string::npos) << Garbled;
    EXPECT_LT(Garbled.size(), 400u) << Garbled;
}

TEST(PiShockBrokerClient, AHostNameLookupThatNeverAnswersNeitherHangsTheClientNorItsEnd) {
    TStalledResolver Stalled;
    ServiceEndpoint Endpoint{"broker.invalid", 443, {}, Stalled.Resolver()};
    TNotices Notices;
    TPiShockTimings Timings = FastTimings();
    Timings.Connection.ConnectTimeout = 300ms;
    Timings.FirstReconnectDelay = 1h; // one attempt
    auto Client = std::make_unique<TPiShockBrokerClient>("ann", "key", Notices.Handler(), Endpoint, Timings);

    // The lookup has a deadline of its own ...
    ASSERT_TRUE(Notices.WaitFor(1, 10s));
    EXPECT_THAT(Notices.Get(), ElementsAre("PiShock connection problem, reconnecting in the background: "
                                           "The host name lookup timed out"));
    Client.reset();

    // ... and stopping does not wait for one under way.
    // (Another resolver, as the first lookup is still under way and would be joined.)
    TStalledResolver StalledToo;
    Endpoint.Resolver = StalledToo.Resolver();
    Timings.FirstReconnectDelay = 20ms;
    Timings.Connection.ConnectTimeout = 1h;
    Client = std::make_unique<TPiShockBrokerClient>("ann", "key", Notices.Handler(), Endpoint, Timings);
    ASSERT_TRUE(StalledToo.WaitUntilAsked(1, 10s));
    auto Queued = QueueNow(*Client, "queued");
    const auto Destroying = TClock::now();
    Client.reset();
    EXPECT_LT(TClock::now() - Destroying, 200ms);
    EXPECT_EQ(Queued.get(), Closed);
}

TEST(PiShockBrokerClient, ABrokerThatStopsReadingFailsTheWriteInTimeAndIsReconnected) {
    // The broker's thread hangs on "stall", so it reads nothing more on any connection until released.
    std::promise<void> Release;
    std::shared_future<void> Released = Release.get_future().share();
    TFakePiShockBroker Broker;
    Broker.SetResponder([Released](const std::string& Message, std::size_t) {
        if (Message == "stall")
            Released.wait();
        return TBrokerAnswer::Ok();
    });
    struct TReleaseAtEnd {
        std::promise<void>& Release;
        bool Done = false;
        void operator()() {
            if (!std::exchange(Done, true))
                Release.set_value();
        }
        ~TReleaseAtEnd() { (*this)(); }
    } ReleaseBroker{Release};

    TPiShockTimings Timings = FastTimings();
    Timings.ReplyTimeout = 30s; // long after the write's own deadline
    Timings.QueueExpiry = 1h;
    Timings.Connection.WriteTimeout = 2s; // a whole message, even under a sanitizer
    auto Client = std::make_unique<TPiShockBrokerClient>("ann", "key", TConnectionProblemHandler{},
                                                         Broker.Endpoint(), Timings);
    ASSERT_EQ(Outcome(*Client, "warm-up"), "");
    auto Stall = SendInBackground(*Client, "stall");
    ASSERT_TRUE(Broker.WaitForMessages(3, 5s));
    // More than the socket buffers on both ends can take while nobody reads.
    const std::string Large = "\"" + std::string(32 * 1024 * 1024, 'x') + "\"";
    const auto Writing = TClock::now();
    auto Stuck = SendInBackground(*Client, Large);

    EXPECT_EQ(Stall.get(), "PiShock connection problem: The PiShock broker stopped replying");
    EXPECT_LT(TClock::now() - Writing, 15s) << "noticed by the reply timeout, not the write's deadline";
    ReleaseBroker();
    EXPECT_TRUE(Broker.WaitForConnections(2, 10s)) << "no reconnect";
    // The command whose write failed stays queued for the next connection, and stopping does not wait for
    // a write under way.
    const auto Destroying = TClock::now();
    Client.reset();
    EXPECT_LT(TClock::now() - Destroying, 200ms);
    EXPECT_THAT(Stuck.get(), ::testing::AnyOf("", Closed));
}

} // namespace
