#include "engine/Dispatcher.h"

#include "platform/ThreadName.h"

#include <utility>
#include <vector>

TDispatcher::~TDispatcher() {
    Stop();
}

void TDispatcher::TOutcomes::Tell(const TDone& Done, std::exception_ptr Failure,
                                  const IStimulusDevice* Device) {
    std::lock_guard Guard(Lock);
    if (const auto Found = Held.find(Device); Device && Found != Held.end())
        --Found->second.second;
    if (Stopped || !Done)
        return;
    try {
        Done(std::move(Failure));
    } catch (...) {
        // Whoever listens could not take it; the device's thread must go on.
    }
}

std::vector<std::shared_ptr<IStimulusDevice>> TDispatcher::TOutcomes::TakeDone(bool All) {
    std::vector<std::shared_ptr<IStimulusDevice>> Done;
    std::lock_guard Guard(Lock);
    for (auto Entry = Held.begin(); Entry != Held.end();) {
        if (All || Entry->second.second <= 0) {
            Done.push_back(std::move(Entry->second.first));
            Entry = Held.erase(Entry);
        } else {
            ++Entry;
        }
    }
    return Done;
}

void TDispatcher::Send(std::shared_ptr<IStimulusDevice> Device, TStimulusType Stimulus,
                       std::int32_t Intensity, TDone Done) {
    // Let go of here, outside every lock.
    const auto Finished = Outcomes->TakeDone(false);
    if (auto* Queued = UseDeviceThreads ? dynamic_cast<IQueuedStimulusDevice*>(Device.get()) : nullptr) {
        {
            std::lock_guard Guard(Lock);
            if (Stopping)
                return;
        }
        {
            std::lock_guard Guard(Outcomes->Lock);
            auto& Entry = Outcomes->Held[Device.get()];
            Entry.first = Device;
            ++Entry.second;
        }
        try {
            Queued->Queue(Stimulus, Intensity,
                          [Outcomes = Outcomes, Done = std::move(Done), Key = Device.get()](
                              std::exception_ptr Failure) { Outcomes->Tell(Done, std::move(Failure), Key); });
        } catch (...) {
            Outcomes->Tell(Done, std::current_exception(), Device.get());
        }
        return;
    }
    std::unique_lock Guard(Lock);
    if (Stopping)
        return;
    auto Found = Workers.find(Device.get());
    if (Found != Workers.end() && Found->second->Finished) {
        // It left its loop under this lock and touches nothing of ours any more.
        Found->second->Thread.join();
        Workers.erase(Found);
        Found = Workers.end();
    }
    if (Found == Workers.end()) {
        auto Worker = std::make_unique<TWorker>();
        Worker->Device = std::move(Device);
        Worker->Jobs.push_back({Stimulus, Intensity, std::move(Done)});
        TWorker& Started = *Worker;
        Workers.emplace(Started.Device.get(), std::move(Worker));
        Started.Thread = std::thread([this, &Started] { Execute(Started); });
        return;
    }
    Found->second->Jobs.push_back({Stimulus, Intensity, std::move(Done)});
}

void TDispatcher::Execute(TWorker& Worker) noexcept {
    SetCurrentThreadName("nk-stimulus");
    std::unique_lock Guard(Lock);
    while (!Stopping && !Worker.Jobs.empty()) {
        TJob Job = std::move(Worker.Jobs.front());
        Worker.Jobs.pop_front();
        Guard.unlock();
        std::exception_ptr Failure;
        try {
            SendStimulus(*Worker.Device, Job.Stimulus, Job.Intensity);
        } catch (...) {
            Failure = std::current_exception();
        }
        Outcomes->Tell(Job.Done, std::move(Failure));
        Guard.lock();
    }
    Worker.Finished = true;
    // A device made for one stimulus (a test) goes as soon as that stimulus is done.
    Worker.Device.reset();
}

void TDispatcher::Stop() {
    std::vector<std::unique_ptr<TWorker>> Ending;
    // Taken under the lock: a worker that ends lets go of its device under it.
    std::vector<std::shared_ptr<IStimulusDevice>> Busy;
    {
        std::lock_guard Guard(Lock);
        Stopping = true;
        for (auto& [Device, Worker] : Workers) {
            if (Worker->Device)
                Busy.push_back(Worker->Device);
            Ending.push_back(std::move(Worker));
        }
        Workers.clear();
    }
    {
        // A completion under way finishes first; none comes after.
        std::lock_guard Guard(Outcomes->Lock);
        Outcomes->Stopped = true;
    }
    // What they still have under way ends with them, unheard.
    Outcomes->TakeDone(true);
    for (auto& Device : Busy)
        Device->Abandon();
    for (auto& Worker : Ending)
        if (Worker->Thread.joinable())
            Worker->Thread.join();
}
