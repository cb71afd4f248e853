#include "common/SingleInstance.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#ifdef _WIN32
#include <process.h>
#define getpid _getpid
#else
#include <unistd.h>
#endif

namespace {

// Other test programs may claim instances at the same time: the keys are this process's.
std::string Key(const char* Name) {
    return "single instance test " + std::to_string(getpid()) + " " + Name;
}

bool WaitFor(const std::function<bool()>& Done) {
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!Done()) {
        if (std::chrono::steady_clock::now() > Deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

TEST(SingleInstance, ALaterClaimAsksTheFirstToComeForwardAndGetsNothing) {
    std::unique_ptr<TSingleInstance> First = TSingleInstance::Claim(Key("a"));
    ASSERT_NE(First, nullptr);
    std::atomic<int> Knocks = 0;
    First->SetKnockHandler([&] { ++Knocks; });

    EXPECT_EQ(TSingleInstance::Claim(Key("a")), nullptr);
    EXPECT_TRUE(WaitFor([&] { return Knocks == 1; }));
    EXPECT_EQ(TSingleInstance::Claim(Key("a")), nullptr);
    EXPECT_TRUE(WaitFor([&] { return Knocks == 2; })) << "the first keeps listening after a knock";

    // Another data folder is another instance.
    std::unique_ptr<TSingleInstance> Other = TSingleInstance::Claim(Key("b"));
    EXPECT_NE(Other, nullptr);

    // Once the first is gone, the next start is the first again.
    First.reset();
    EXPECT_NE(TSingleInstance::Claim(Key("a")), nullptr);
    EXPECT_EQ(Knocks, 2);
}

} // namespace
