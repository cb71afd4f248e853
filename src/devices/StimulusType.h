#pragma once

#include "devices/StimulusDevice.h"

#include <array>
#include <cstdint>
#include <exception>
#include <functional>
#include <string_view>

// The order is the order of the main window's stimulus combo box: vibration first, the default.
enum TStimulusType { stVibrate = 0, stZap = 1, stBeep = 2 };

inline constexpr std::array<std::string_view, 3> StimulusTypeNames{"Vibrate", "Zap", "Beep"};

// A device whose service is reached through a thread of its own takes a stimulus without blocking the
// caller: no thread in between is needed to wait for it.
class IQueuedStimulusDevice {
public:
    // Nothing when the service accepted the stimulus, else the EStimulusDeviceError.
    using TDone = std::function<void(std::exception_ptr Failure)>;

    virtual ~IQueuedStimulusDevice() = default;
    // Stimuli queued by one thread go out in the order of the calls. Done is called once, on the device's
    // thread; it must return soon and must not call back into the device.
    virtual void Queue(TStimulusType StimulusType, std::int32_t Intensity, TDone Done) = 0;
};

// Calls the operation of Device that StimulusType selects.
void SendStimulus(IStimulusDevice& Device, TStimulusType StimulusType, std::int32_t Intensity);
