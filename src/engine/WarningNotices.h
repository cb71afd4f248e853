#pragma once

#include "engine/EngineEvent.h"
#include "engine/StimulusPolicy.h"
#include "platform/DesktopNotifier.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>

// "Zap in 10 s: leave the page": the notice of a warning before a zap that follows after Delay.
std::string WarningNoticeText(std::chrono::milliseconds Delay);
// "Zap called off: the page was left.": the notice of a zap that waited for its warning and was called off.
std::string CalledOffNoticeText(EZapCancel Reason);

// What the desktop's notifications say about warnings before a zap, decided from the engine's events alone,
// so that a platform only delivers the text: one notice when a warning goes out, and one in its place when
// its zap is called off. A zap that goes out needs no notice: it is felt. Hear the events one at a time.
class TWarningNotices {
public:
    // Delay: the warning's, as watching was started with it; none when the warning is off, and nothing is
    // ever shown then.
    explicit TWarningNotices(std::optional<std::chrono::milliseconds> Delay);

    // What to show on hearing Event, if anything.
    std::optional<TDesktopNotice> Heard(const TEngineEvent& Event);

private:
    const std::optional<std::chrono::milliseconds> Delay;
    // A warning was shown, and its zap has neither gone out nor been called off.
    bool Warning = false;
};

// Tell, with what TWarningNotices decides shown through Notifier before each event goes on. Tell itself when
// the warning is off or there is no notifier. The result may be called on any thread.
TEngineSubscriber WithWarningNotices(TEngineSubscriber Tell, const std::optional<TZapWarning>& Warning,
                                     std::shared_ptr<IDesktopNotifier> Notifier);
