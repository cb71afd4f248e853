#include "engine/WarningNotices.h"

#include "devices/DeviceState.h"

#include <mutex>
#include <utility>

std::string WarningNoticeText(std::chrono::milliseconds Delay) {
    return "Zap in " + SecondsText(Delay) + ": leave the page";
}

std::string CalledOffNoticeText(EZapCancel Reason) {
    switch (Reason) {
    case EZapCancel::PageLeft:
        return "Zap called off: the page was left.";
    case EZapCancel::Paused:
        return "Zap called off: matches are paused.";
    case EZapCancel::Stopped:
        return "Zap called off: watching stopped.";
    case EZapCancel::WarningFailed:
        return "Zap called off: the warning could not be sent.";
    }
    return "Zap called off.";
}

TWarningNotices::TWarningNotices(std::optional<std::chrono::milliseconds> Delay) : Delay(Delay) {}

std::optional<TDesktopNotice> TWarningNotices::Heard(const TEngineEvent& Event) {
    if (!Delay)
        return std::nullopt;
    switch (Event.Kind) {
    case TEngineEvent::Warned:
        // A rule with several shockers warns on each: one notice says it for all.
        if (std::exchange(Warning, true))
            return std::nullopt;
        return TDesktopNotice{WarningNoticeText(*Delay), false};
    case TEngineEvent::Sent:
        // Nothing else goes out while a zap waits: this is the zap.
        Warning = false;
        return std::nullopt;
    case TEngineEvent::Cancelled:
        if (!std::exchange(Warning, false))
            return std::nullopt;
        return TDesktopNotice{
            Event.CancelReason ? CalledOffNoticeText(*Event.CancelReason) : "Zap called off.", true};
    default:
        return std::nullopt;
    }
}

TEngineSubscriber WithWarningNotices(TEngineSubscriber Tell, const std::optional<TZapWarning>& Warning,
                                     std::shared_ptr<IDesktopNotifier> Notifier) {
    if (!Warning || !Notifier)
        return Tell;
    struct TShared {
        explicit TShared(std::chrono::milliseconds Delay) : Notices(Delay) {}
        std::mutex Lock;
        TWarningNotices Notices;
    };
    auto Shared = std::make_shared<TShared>(Warning->Delay);
    return [Tell = std::move(Tell), Shared, Notifier = std::move(Notifier)](const TEngineEvent& Event) {
        std::optional<TDesktopNotice> Notice;
        {
            // The engine's events come from its thread, the devices' and the owner's.
            std::lock_guard Guard(Shared->Lock);
            Notice = Shared->Notices.Heard(Event);
        }
        if (Notice)
            Notifier->Show(*Notice);
        if (Tell)
            Tell(Event);
    };
}
