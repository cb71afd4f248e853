#include "devices/StimulusType.h"

void SendStimulus(IStimulusDevice& Device, TStimulusType StimulusType, std::int32_t Intensity) {
    switch (StimulusType) {
    case stVibrate:
        Device.Vibrate(Intensity);
        return;
    case stZap:
        Device.Zap(Intensity);
        return;
    case stBeep:
        Device.Beep(Intensity);
        return;
    }
}
