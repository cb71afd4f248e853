#include "devices/StopSignal.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

TEST(StopSignal, WakesEachLiveRegistrationOnceAndALateOneAtOnce) {
    TStopSignal Signal;
    int Early = 0;
    int Late = 0;
    {
        TStopSignal::TWakeUp Live(Signal, [&] { ++Early; });
        {
            TStopSignal::TWakeUp Ended(Signal, [] { ADD_FAILURE() << "an ended registration was woken"; });
        }
        Signal.Request();
        Signal.Request();
        EXPECT_EQ(Early, 1);
        TStopSignal::TWakeUp AfterTheRequest(Signal, [&] { ++Late; });
        EXPECT_EQ(Late, 1);
    }
    EXPECT_TRUE(Signal.Requested());
}

// Ending a registration while another thread runs its wake-up is the moment a waiting thread stops waiting:
// it must neither hang nor leave the wake-up running on what it is about to destroy.
TEST(StopSignal, EndingARegistrationWhileItsWakeUpRunsWaitsForItAndNeverHangs) {
    for (int Round = 0; Round < 200; ++Round) {
        TStopSignal Signal;
        std::atomic<bool> Running{false};
        std::thread Requester;
        {
            TStopSignal::TWakeUp WakeUp(Signal, [&] {
                Running = true;
                std::this_thread::yield();
                Running = false;
            });
            Requester = std::thread([&] { Signal.Request(); });
            while (!Signal.Requested())
                std::this_thread::yield();
        }
        EXPECT_FALSE(Running) << "round " << Round;
        Requester.join();
    }
}
