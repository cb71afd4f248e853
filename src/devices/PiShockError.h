#pragma once

#include "devices/StimulusDevice.h"

// Every failure of the PiShock side that reaches a caller, always with a finished sentence for the user.
class EPiShockError : public EStimulusDeviceError {
public:
    using EStimulusDeviceError::EStimulusDeviceError;
};
