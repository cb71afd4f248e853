// The dispatcher on its own: order per device, devices apart, the direct hand-over to a device's own
// thread, and a stop that gives up what hangs.
#include "engine/Dispatcher.h"

#include <gmock/gmock.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using testing::ElementsAre;

namespace {

// Shared by the fakes below: what reached which device, in order.
class TJournal {
public:
    void Add(std::string Entry) {
        std::lock_guard Lock(Mutex);
        Entries.push_back(std::move(Entry));
        Changed.notify_all();
    }
    bool WaitFor(std::size_t Count) {
        std::unique_lock Lock(Mutex);
        return Changed.wait_for(Lock, 10s, [&] { return Entries.size() >= Count; });
    }
    std::vector<std::string> Read() {
        std::lock_guard Lock(Mutex);
        return Entries;
    }

private:
    std::mutex Mutex;
    std::condition_variable Changed;
    std::vector<std::string> Entries;
};

// Blocks the calling worker until abandoned when it hangs.
class TBlockingDevice : public IStimulusDevice {
public:
    TBlockingDevice(TJournal& Journal, std::string Name, bool Hangs = false)
        : Journal(Journal), Name(std::move(Name)), Hangs(Hangs) {}
    void Zap(std::int32_t Intensity) override { Call("Zap", Intensity); }
    void Beep(std::int32_t Intensity) override { Call("Beep", Intensity); }
    void Vibrate(std::int32_t Intensity) override { Call("Vibrate", Intensity); }
    void Abandon() noexcept override {
        std::lock_guard Lock(Mutex);
        Abandoned = true;
        Changed.notify_all();
    }

private:
    TJournal& Journal;
    const std::string Name;
    const bool Hangs;
    std::mutex Mutex;
    std::condition_variable Changed;
    bool Abandoned = false;

    void Call(const char* What, std::int32_t Intensity) {
        Journal.Add(Name + " " + What + " " + std::to_string(Intensity));
        std::unique_lock Lock(Mutex);
        if (Hangs)
            Changed.wait(Lock, [this] { return Abandoned; });
        if (Abandoned)
            throw EStimulusDeviceError("Given up.");
    }
};

// Takes stimuli on the caller's thread and answers them from a thread of its own, as the PiShock client.
class TQueuedDevice : public IStimulusDevice, public IQueuedStimulusDevice {
public:
    explicit TQueuedDevice(TJournal& Journal) : Journal(Journal) {}
    ~TQueuedDevice() override {
        if (Answering.joinable())
            Answering.join();
    }
    void Zap(std::int32_t) override { Journal.Add("a blocking call"); }
    void Beep(std::int32_t) override { Journal.Add("a blocking call"); }
    void Vibrate(std::int32_t) override { Journal.Add("a blocking call"); }
    void Queue(TStimulusType, std::int32_t Intensity, TDone Done) override {
        QueuedOn = std::this_thread::get_id();
        Answering = std::thread([this, Intensity, Done = std::move(Done)] {
            Journal.Add("queued " + std::to_string(Intensity));
            Done(nullptr);
        });
    }
    std::thread::id QueuedOn;

private:
    TJournal& Journal;
    std::thread Answering;
};

TEST(Dispatcher, KeepsEachDevicesOrderAndLetsNoDeviceHoldUpAnother) {
    TJournal Journal;
    auto Stuck = std::make_shared<TBlockingDevice>(Journal, "stuck", true);
    auto Band = std::make_shared<TBlockingDevice>(Journal, "band");
    TJournal Outcomes;
    TDispatcher Dispatcher;
    Dispatcher.Send(Stuck, stZap, 10,
                    [&](std::exception_ptr Failure) { Outcomes.Add(Failure ? "failed" : "ok"); });
    ASSERT_TRUE(Journal.WaitFor(1));
    for (std::int32_t Intensity : {1, 2, 3})
        Dispatcher.Send(Band, stVibrate, Intensity, [&](std::exception_ptr) { Outcomes.Add("band"); });
    ASSERT_TRUE(Outcomes.WaitFor(3));
    EXPECT_THAT(Journal.Read(),
                ElementsAre("stuck Zap 10", "band Vibrate 1", "band Vibrate 2", "band Vibrate 3"));

    // The stop gives up the stimulus that hangs, joins its worker and tells nothing more.
    const auto Before = std::chrono::steady_clock::now();
    Dispatcher.Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - Before, 1s);
    Dispatcher.Send(Band, stBeep, 4);
    EXPECT_THAT(Outcomes.Read(), ElementsAre("band", "band", "band"));
}

TEST(Dispatcher, HandsAStimulusToADevicesOwnThreadWithoutAWorker) {
    TJournal Journal;
    auto Device = std::make_shared<TQueuedDevice>(Journal);
    TJournal Outcomes;
    {
        TDispatcher Dispatcher;
        Dispatcher.Send(Device, stZap, 42,
                        [&](std::exception_ptr Failure) { Outcomes.Add(Failure ? "failed" : "ok"); });
        ASSERT_TRUE(Outcomes.WaitFor(1));
    }
    EXPECT_EQ(Device->QueuedOn, std::this_thread::get_id());
    EXPECT_THAT(Journal.Read(), ElementsAre("queued 42"));
    EXPECT_THAT(Outcomes.Read(), ElementsAre("ok"));
}

} // namespace
