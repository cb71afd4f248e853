#pragma once

#include "devices/StimulusDevice.h"
#include "devices/StimulusType.h"

#include <cstdint>
#include <memory>
#include <string>

// Logs "Triggered <type> at intensity <n><note>" and sends that stimulus through Device on a worker thread
// of its own; returns at once. The worker holds its own reference to the device and reports a failure
// through Log, which must outlive any window: nobody waits for workers, not even the program's end, since
// a device may hang in the network for as long as its deadlines allow.
void TriggerStimulus(std::shared_ptr<IStimulusDevice> Device, TStimulusType StimulusType,
                     std::int32_t Intensity, const std::string& Note, const TConnectionProblemHandler& Log);
