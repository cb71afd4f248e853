#include "devices/PiShockDevice.h"

#include "support/FakePiShockBroker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace {

using namespace std::chrono_literals;

TEST(PiShockDevice, SendsOnePublishCommandPerStimulus) {
    const struct {
        std::function<void(IStimulusDevice&)> Stimulus;
        std::int32_t UserId, ClientId, ShockerId;
        std::string Expected;
    } Cases[] = {
        {[](IStimulusDevice& Device) { Device.Zap(70); }, 1001, 42, 7,
         R"({ "Operation" : "PUBLISH", "PublishCommands" : [{ "Target" : "c42-ops", "Body" : { "id" : 7, )"
         R"("m" : "s", "i" : 70, "d" : 1000, "r" : true, "l" : { "u" : 1001, "ty" : "api", "w" : false, )"
         R"("h" : false, "o" : "Nudgekit" } } }] })"},
        {[](IStimulusDevice& Device) { Device.Beep(0); }, 1, -5, -2,
         R"({ "Operation" : "PUBLISH", "PublishCommands" : [{ "Target" : "c-5-ops", "Body" : { "id" : -2, )"
         R"("m" : "b", "i" : 0, "d" : 1000, "r" : true, "l" : { "u" : 1, "ty" : "api", "w" : false, )"
         R"("h" : false, "o" : "Nudgekit" } } }] })"},
        {[](IStimulusDevice& Device) { Device.Vibrate(150); }, -2147483647 - 1, 2147483647, 0,
         R"({ "Operation" : "PUBLISH", "PublishCommands" : [{ "Target" : "c2147483647-ops", "Body" : { )"
         R"("id" : 0, "m" : "v", "i" : 150, "d" : 1000, "r" : true, "l" : { "u" : -2147483648, "ty" : )"
         R"("api", "w" : false, "h" : false, "o" : "Nudgekit" } } }] })"},
    };
    TFakePiShockBroker Broker;
    for (const auto& Case : Cases) {
        const auto Device =
            std::make_shared<TPiShockDevice>("ann", "key", Case.UserId, Case.ClientId, Case.ShockerId,
                                             TConnectionProblemHandler{}, Broker.Endpoint());
        Case.Stimulus(*Device);
        EXPECT_EQ(Broker.Messages().back().Text, Case.Expected);
    }
}

TEST(PiShockDevice, PassesTheBrokersRefusalOnUnchanged) {
    TFakePiShockBroker Broker;
    Broker.SetResponder([](const std::string& Message, std::size_t) {
        return IsPing(Message) ? TBrokerAnswer::Ok() : TBrokerAnswer::Error("Shocker is offline");
    });
    TPiShockDevice Device("ann", "key", 1, 2, 3, {}, Broker.Endpoint());
    try {
        Device.Zap(10);
        FAIL() << "the refusal was not raised";
    } catch (const EPiShockError& Error) {
        EXPECT_STREQ(Error.what(), "The PiShock broker rejected the command: Shocker is offline");
    }
}

TEST(PiShockDevice, ReleasingItWhileTheBrokerStallsReturnsAtOnce) {
    TFakePiShockBroker Broker;
    Broker.SetOpening(TBrokerOpening::StallAfterTcp);
    auto Device = std::make_shared<TPiShockDevice>("ann", "key", 1, 2, 3, TConnectionProblemHandler{},
                                                   Broker.Endpoint());
    ASSERT_TRUE(Broker.WaitForConnections(1, 5s));
    const auto Releasing = std::chrono::steady_clock::now();
    Device.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - Releasing, 1s);
}

} // namespace
