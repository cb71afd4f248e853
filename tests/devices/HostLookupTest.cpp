#include "devices/HostLookup.h"

#include "support/ErrorOf.h"
#include "support/StalledResolver.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <string>
#include <thread>
#include <vector>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

using namespace std::chrono_literals;
using TClock = std::chrono::steady_clock;
using tcp = boost::asio::ip::tcp;

const std::string TimedOut = "The host name lookup timed out";

std::vector<std::string> TextsOf(const std::vector<tcp::endpoint>& Endpoints) {
    std::vector<std::string> Texts;
    for (const auto& Endpoint : Endpoints)
        Texts.push_back(Endpoint.address().to_string() + " " + std::to_string(Endpoint.port()));
    return Texts;
}

#ifdef __linux__
std::size_t LiveThreads() {
    std::size_t Count = 0;
    for ([[maybe_unused]] const auto& Task : std::filesystem::directory_iterator("/proc/self/task"))
        ++Count;
    return Count;
}
#endif

TEST(HostLookup, AResolverThatNeverAnswersHoldsOneThreadHoweverOftenItIsAsked) {
    TStalledResolver Stalled;
    const ServiceEndpoint Endpoint{"never.invalid", 443, {}, Stalled.Resolver()};
#ifdef __linux__
    // A thread made and ended first: ThreadSanitizer starts a helper thread of its own with the first one.
    std::thread([] {}).join();
    const std::size_t ThreadsBefore = LiveThreads();
#endif
    for (int Attempt = 0; Attempt < 200; ++Attempt)
        ASSERT_EQ(ErrorOf([&] { LookUpHost(Endpoint, TClock::now() + 1ms); }), TimedOut);
#ifdef __linux__
    EXPECT_LE(LiveThreads(), ThreadsBefore + 1);
#endif
    ASSERT_TRUE(Stalled.WaitUntilAsked(1, 5s));
    EXPECT_FALSE(Stalled.WaitUntilAsked(2, 200ms));
}

TEST(HostLookup, JoinedCallersKeepTheirOwnDeadlineAndStopAndShareTheLateAnswer) {
    TStalledResolver Stalled;
    ServiceEndpoint Endpoint{"late.invalid", 443, {}, Stalled.Resolver()};
    const auto LookUp = [Endpoint](std::uint16_t Port, std::chrono::steady_clock::time_point Deadline,
                                   TStopSignal* Stop) {
        ServiceEndpoint ForPort = Endpoint;
        ForPort.Port = Port;
        return TextsOf(LookUpHost(ForPort, Deadline, Stop));
    };

    // The first caller starts the lookup; the others join it.
    auto Patient = std::async(std::launch::async, LookUp, 8443, TClock::now() + 1h, nullptr);
    ASSERT_TRUE(Stalled.WaitUntilAsked(1, 5s));
    TStopSignal Stop;
    auto Stopped = std::async(std::launch::async, LookUp, 443, TClock::now() + 1h, &Stop);
    const auto Started = TClock::now();
    EXPECT_EQ(ErrorOf([&] { LookUp(443, TClock::now() + 300ms, nullptr); }), TimedOut);
    EXPECT_GE(TClock::now() - Started, 250ms);
    Stop.Request();
    ASSERT_EQ(Stopped.wait_for(5s), std::future_status::ready);
    EXPECT_THAT(Stopped.get(), IsEmpty());
    EXPECT_EQ(Patient.wait_for(100ms), std::future_status::timeout)
        << "one caller's end ended another's wait";
    EXPECT_EQ(Stalled.Asked(), 1u);

    // The answer reaches the caller still waiting, with its own port, and is not kept for later ones.
    Stalled.Release({"127.0.0.1", "::1"});
    ASSERT_EQ(Patient.wait_for(5s), std::future_status::ready);
    EXPECT_THAT(Patient.get(), ElementsAre("127.0.0.1 8443", "::1 8443"));
    EXPECT_THAT(LookUp(443, TClock::now() + 5s, nullptr), ElementsAre("127.0.0.1 443", "::1 443"));
    EXPECT_EQ(Stalled.Asked(), 2u);
}

TEST(HostLookup, LookupsThroughAnotherResolverAreNotJoined) {
    TStalledResolver Stalled;
    TStalledResolver Answering;
    Answering.Release({"127.0.0.1"});
    EXPECT_EQ(ErrorOf([&] {
                  LookUpHost({"same.invalid", 443, {}, Stalled.Resolver()}, TClock::now() + 1ms);
              }),
              TimedOut);
    EXPECT_THAT(TextsOf(LookUpHost({"same.invalid", 443, {}, Answering.Resolver()}, TClock::now() + 5s)),
                ElementsAre("127.0.0.1 443"));
}

// Lookups that start and end in quick succession, two at a time, as two stimuli at once make them: each
// thread the lookups start runs to its answer (under Wine a detached one could be lost while it started).
TEST(HostLookup, EveryLookupOfManyInQuickSuccessionIsAnswered) {
    const ServiceEndpoint Endpoint{"localhost", 443, {}, {}};
    for (int Round = 0; Round < 300; ++Round) {
        auto First =
            std::async(std::launch::async, [&] { return LookUpHost(Endpoint, TClock::now() + 10s); });
        auto Second =
            std::async(std::launch::async, [&] { return LookUpHost(Endpoint, TClock::now() + 10s); });
        ASSERT_FALSE(First.get().empty()) << "round " << Round;
        ASSERT_FALSE(Second.get().empty()) << "round " << Round;
    }
}

} // namespace
