#include "devices/DeviceState.h"
#include "devices/PavlokDevice.h"
#include "devices/PiShockBrokerClient.h"
#include "platform/LocalTime.h"

#include "support/FakeHttpsServer.h"
#include "support/FakePiShockBroker.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <ctime>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

using namespace std::chrono_literals;

// Collects the states a device tells, and on which thread.
class TStates {
public:
    TDeviceStateHandler Handler() {
        return [this](const TDeviceState& State) {
            std::lock_guard Guard(Lock);
            States.push_back(State);
            Threads.push_back(std::this_thread::get_id());
            Changed.notify_all();
        };
    }
    std::vector<TDeviceState> Get() {
        std::lock_guard Guard(Lock);
        return States;
    }
    std::vector<std::thread::id> ThreadsTold() {
        std::lock_guard Guard(Lock);
        return Threads;
    }
    // True once Done holds for the states told so far.
    bool WaitUntil(const std::function<bool(const std::vector<TDeviceState>&)>& Done,
                   std::chrono::milliseconds Timeout) {
        std::unique_lock Guard(Lock);
        return Changed.wait_for(Guard, Timeout, [&] { return Done(States); });
    }

private:
    std::mutex Lock;
    std::condition_variable Changed;
    std::vector<TDeviceState> States;
    std::vector<std::thread::id> Threads;
};

const TDeviceState Connecting{dsConnecting, "Connecting..."};
const TDeviceState Connected{dsConnected, "Connected to the PiShock broker"};

TDeviceState NotConnected(const std::string& Reason, const std::string& Wait) {
    return {dsNotConnected, "Not connected: " + Reason + "; trying again in " + Wait};
}

TPiShockTimings FastTimings() {
    TPiShockTimings Timings;
    Timings.FirstReconnectDelay = 250ms;
    Timings.MaxReconnectDelay = 1000ms;
    Timings.IdlePingInterval = 1h;
    Timings.Connection.ConnectTimeout = 2000ms;
    Timings.Connection.OpeningTimeout = 2000ms;
    return Timings;
}

TEST(DeviceStateText, TimesOfDayAndWaits) {
    std::tm Local{};
    Local.tm_year = 2026 - 1900;
    Local.tm_mon = 2;
    Local.tm_mday = 14;
    Local.tm_hour = 9;
    Local.tm_min = 5;
    Local.tm_sec = 59;
    Local.tm_isdst = -1;
    EXPECT_EQ(FormatClockTime(std::chrono::system_clock::from_time_t(std::mktime(&Local))), "09:05");
    Local.tm_hour = 14;
    Local.tm_min = 2;
    EXPECT_EQ(FormatClockTime(std::chrono::system_clock::from_time_t(std::mktime(&Local))), "14:02");

    EXPECT_EQ(SecondsText(8000ms), "8 s");
    EXPECT_EQ(SecondsText(30000ms), "30 s");
    EXPECT_EQ(SecondsText(250ms), "0.25 s");
    EXPECT_EQ(SecondsText(1005ms), "1.005 s");
}

TEST(PiShockDeviceState, FollowsTheConnectionThroughAnOutageAndBack) {
    TFakePiShockBroker Broker;
    TStates States;
    auto Client = std::make_unique<TPiShockBrokerClient>("ann", "key", TConnectionProblemHandler{},
                                                         Broker.Endpoint(), FastTimings(), States.Handler());
    ASSERT_TRUE(States.WaitUntil([](const auto& Told) { return Told.size() >= 2; }, 5s));
    EXPECT_THAT(States.Get(), ElementsAre(Connecting, Connected));

    // Two refused attempts at least, so the growing wait shows.
    Broker.Stop();
    ASSERT_TRUE(States.WaitUntil([](const auto& Told) { return Told.size() >= 6; }, 10s));
    Broker.Start();
    ASSERT_TRUE(States.WaitUntil([](const auto& Told) { return Told.back() == Connected; }, 10s));
    Client.reset();

    // Connected, then a problem and an attempt by turns, each problem with the wait before the attempt
    // after it, and connected again.
    const auto Told = States.Get();
    std::vector<TDeviceState> Expected{Connecting, Connected};
    auto Wait = FastTimings().FirstReconnectDelay;
    for (std::size_t Index = 2; Index + 1 < Told.size(); Index += 2) {
        Expected.push_back(
            NotConnected(Index == 2 ? "The PiShock broker closed the connection" : "Connection refused",
                         SecondsText(Wait)));
        Expected.push_back(Connecting);
        Wait = NextReconnectDelay(Wait, FastTimings());
    }
    Expected.push_back(Connected);
    EXPECT_EQ(Told, Expected);
    EXPECT_EQ(Told[4], NotConnected("Connection refused", "0.5 s"));
    for (const auto& Thread : States.ThreadsTold())
        EXPECT_NE(Thread, std::this_thread::get_id());
}

TEST(PiShockDeviceState, ABrokerThatRefusesTheOpeningIsNotConnectedWithoutTheKey) {
    TFakePiShockBroker Broker;
    Broker.SetResponder(
        [](const std::string&, std::size_t) { return TBrokerAnswer::Error("bad key s3cret-key"); });
    TStates States;
    TPiShockTimings Timings = FastTimings();
    Timings.FirstReconnectDelay = 1h; // one attempt
    TPiShockBrokerClient Client("ann", "s3cret-key", {}, Broker.Endpoint(), Timings, States.Handler());
    ASSERT_TRUE(States.WaitUntil([](const auto& Told) { return Told.size() >= 2; }, 5s));
    EXPECT_THAT(States.Get(), ElementsAre(Connecting, NotConnected("bad key ***", "3600 s")));
}

class PavlokDeviceState : public ::testing::Test {
protected:
    TFakeHttpsServer Server;
    TStates States;

    TPavlokDevice Device(const ServiceEndpoint& Endpoint) {
        return TPavlokDevice(Token, Endpoint, {2000ms, 2000ms}, States.Handler(), [] { return "14:02"; });
    }

    const std::string Token = "pk_live_5eCr3t-t0ken";
};

TEST_F(PavlokDeviceState, TellsEachOutcomeOnTheCallingThreadBeforeTheCallEnds) {
    auto Pavlok = Device(Server.Endpoint());
    Pavlok.Zap(50);
    EXPECT_THAT(States.Get(), ElementsAre(TDeviceState{dsDelivered, "Last stimulus delivered at 14:02"}));

    Server.SetReply({.Status = 401, .Reason = "Unauthorized", .Body = "bad token " + Token});
    std::string Error;
    try {
        Pavlok.Vibrate(50);
    } catch (const EPavlokError& Failure) {
        Error = Failure.what();
    }
    ASSERT_THAT(Error, HasSubstr("401"));
    ASSERT_EQ(States.Get().size(), 2u);
    EXPECT_EQ(States.Get()[1], (TDeviceState{dsFailed, "Last stimulus failed at 14:02: " + Error}));
    EXPECT_THAT(States.Get()[1].Text, Not(HasSubstr(Token)));
    EXPECT_THAT(States.ThreadsTold(), ElementsAre(std::this_thread::get_id(), std::this_thread::get_id()));
}

TEST_F(PavlokDeviceState, AnUnreachableServiceIsAFailedStimulus) {
    auto Pavlok = Device(TestEndpoint(UnusedLocalPort()));
    EXPECT_THROW(Pavlok.Beep(10), EPavlokError);
    EXPECT_THAT(
        States.Get(),
        ElementsAre(TDeviceState{
            dsFailed, "Last stimulus failed at 14:02: Could not reach the Pavlok API: Connection refused"}));
}

} // namespace
