#include "session/StimulusWorker.h"

#include "platform/ThreadName.h"

#include <exception>
#include <thread>

void TriggerStimulus(std::shared_ptr<IStimulusDevice> Device, TStimulusType StimulusType,
                     std::int32_t Intensity, const std::string& Note, const TConnectionProblemHandler& Log) {
    Log("Triggered " + std::string(StimulusTypeNames.at(StimulusType)) + " at intensity " +
        std::to_string(Intensity) + Note);
    std::thread([Device = std::move(Device), StimulusType, Intensity, Log] {
        SetCurrentThreadName("nk-stimulus");
        try {
            try {
                SendStimulus(*Device, StimulusType, Intensity);
            } catch (const std::exception& Error) {
                Log(Error.what());
            } catch (...) {
                Log("The stimulus failed for a reason the program did not expect.");
            }
        } catch (...) {
            // Not even the log line could be made (out of memory); nothing may leave the thread.
        }
    }).detach();
}
