#pragma once

#include "devices/StimulusDevice.h"
#include "devices/StimulusType.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

// Carries stimuli to devices: one worker thread per device, so the stimuli to a device go out in order
// and one device that hangs holds up no other. A device with a thread of its own (IQueuedStimulusDevice)
// is handed the stimulus directly, without a worker in between. Every worker is joined by Stop; a worker
// ends by itself, letting go of its device, once the device has nothing more to send.
class TDispatcher {
public:
    // The outcome of one stimulus: nothing when the device delivered it, else the device's error.
    using TDone = std::function<void(std::exception_ptr Failure)>;

    // Handing stimuli to devices' own threads suits devices that live on (watching's); a device made for
    // one stimulus (a test) goes best with its worker, which lets go of it as soon as it is done.
    explicit TDispatcher(bool UseDeviceThreads = true) : UseDeviceThreads(UseDeviceThreads) {}
    // Stops.
    ~TDispatcher();
    TDispatcher(const TDispatcher&) = delete;
    TDispatcher& operator=(const TDispatcher&) = delete;

    // Sends Stimulus to Device after every stimulus handed over for it before; returns at once. Done, when
    // given, hears the outcome once, on a worker's or the device's thread, unless Stop came first. Ignored
    // once stopped.
    void Send(std::shared_ptr<IStimulusDevice> Device, TStimulusType Stimulus, std::int32_t Intensity,
              TDone Done = {});

    // Gives up the stimuli under way (each device cuts its call short, or ends it by its own deadline),
    // drops the ones still waiting and joins every worker. No Done is called once this returns.
    void Stop();

private:
    struct TJob {
        TStimulusType Stimulus;
        std::int32_t Intensity;
        TDone Done;
    };
    struct TWorker {
        std::shared_ptr<IStimulusDevice> Device;
        std::deque<TJob> Jobs;
        bool Finished = false;
        std::thread Thread;
    };
    // Shared with the completions that devices with threads of their own call late.
    struct TOutcomes {
        std::mutex Lock;
        bool Stopped = false;
        // The devices with threads of their own that have stimuli under way, held until those are done (a
        // device made for one test stimulus must live until it went out), with how many each has.
        std::map<const IStimulusDevice*, std::pair<std::shared_ptr<IStimulusDevice>, int>> Held;
        // Calls Done with Failure, unless stopped; under the lock, so that Stop waits for it. Device: the
        // device with a thread of its own that was done, if that is where it comes from.
        void Tell(const TDone& Done, std::exception_ptr Failure, const IStimulusDevice* Device = nullptr);
        // The held devices that are done, for letting go of outside the lock (and never on their own
        // thread, which their destruction joins).
        std::vector<std::shared_ptr<IStimulusDevice>> TakeDone(bool All);
    };

    void Execute(TWorker& Worker) noexcept;

    const bool UseDeviceThreads;
    std::mutex Lock;
    bool Stopping = false;
    std::map<const IStimulusDevice*, std::unique_ptr<TWorker>> Workers;
    const std::shared_ptr<TOutcomes> Outcomes = std::make_shared<TOutcomes>();
};
