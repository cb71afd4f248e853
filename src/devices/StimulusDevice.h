#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

// The one contract through which the rest of the program makes a shocker act. Each operation blocks the
// calling (worker) thread until the service acknowledged the stimulus, and raises an EStimulusDeviceError
// whose message is a finished sentence for the user when it did not. Devices are shared between the GUI
// thread and stimulus workers through std::shared_ptr, and accept concurrent calls from any thread.
class IStimulusDevice {
public:
    virtual ~IStimulusDevice() = default;

    virtual void Zap(std::int32_t Intensity) = 0;
    virtual void Beep(std::int32_t Intensity) = 0;
    virtual void Vibrate(std::int32_t Intensity) = 0;

    // Gives up every call under way: each raises soon after, and so does every later call. For ending the
    // program or watching while a service does not answer; any thread. Devices without a way to cut a
    // call short end it by its own deadline.
    virtual void Abandon() noexcept {}
};

// Whether a stimulus that failed may have reached the shocker all the same. The limits count what may have
// reached the person, so only a failure that surely sent nothing says NotSent: the host was not found, the
// connection was refused, the service answered with an error, the command never left the queue. A timeout
// after the request went out may have delivered it.
enum class EStimulusFate { MayHaveArrived, NotSent };

class EStimulusDeviceError : public std::runtime_error {
public:
    // Unknown fates count as arrived: a device that cannot tell must not free a slot of the limits.
    explicit EStimulusDeviceError(const std::string& What, EStimulusFate Fate = EStimulusFate::MayHaveArrived)
        : std::runtime_error(What), StimulusFate(Fate) {}

    EStimulusFate Fate() const noexcept { return StimulusFate; }

private:
    EStimulusFate StimulusFate;
};

// Receives one finished line about connection trouble met in the background. Invoked on a device's own
// thread; may be empty, in which case nobody is told.
using TConnectionProblemHandler = std::function<void(const std::string&)>;
