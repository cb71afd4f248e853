// What the desktop's notifications say about a warning before a zap, decided from the engine's events as
// plain data.
#include "engine/WarningNotices.h"

#include <gmock/gmock.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using testing::ElementsAre;

namespace {

TEngineEvent Event(TEngineEvent::EKind Kind, std::optional<EZapCancel> Reason = std::nullopt) {
    TEngineEvent Made;
    Made.Kind = Kind;
    Made.CancelReason = Reason;
    return Made;
}

// "+" for a notice that replaces the last one.
std::vector<std::string> NoticesFor(std::optional<std::chrono::milliseconds> Delay,
                                    const std::vector<TEngineEvent>& Events) {
    TWarningNotices Notices(Delay);
    std::vector<std::string> Shown;
    for (const TEngineEvent& Heard : Events)
        if (const auto Notice = Notices.Heard(Heard))
            Shown.push_back((Notice->ReplacesLast ? "+" : "") + Notice->Text);
    return Shown;
}

TEST(WarningNotices, AWarningAndItsEndAreShownOnceEach) {
    using E = TEngineEvent;
    struct TCase {
        const char* Name;
        std::optional<std::chrono::milliseconds> Delay;
        std::vector<TEngineEvent> Events;
        std::vector<std::string> Shown;
    };
    const TCase Cases[] = {
        {"the page is left",
         10s,
         {Event(E::Matched), Event(E::Warned), Event(E::Cancelled, EZapCancel::PageLeft)},
         {"Zap in 10 s: leave the page", "+Zap called off: the page was left."}},
        {"a rule with two shockers warns on each, and is paused",
         1500ms,
         {Event(E::Warned), Event(E::Warned), Event(E::Cancelled, EZapCancel::Paused)},
         {"Zap in 1.5 s: leave the page", "+Zap called off: matches are paused."}},
        {"the zap goes out; the next warning stands alone",
         5s,
         {Event(E::Warned), Event(E::Sent), Event(E::SendsCounted), Event(E::Warned),
          Event(E::Cancelled, EZapCancel::Stopped), Event(E::Stopped)},
         {"Zap in 5 s: leave the page", "Zap in 5 s: leave the page", "+Zap called off: watching stopped."}},
        {"the warning could not be sent",
         5s,
         {Event(E::Warned), Event(E::Failed), Event(E::Cancelled, EZapCancel::WarningFailed)},
         {"Zap in 5 s: leave the page", "+Zap called off: the warning could not be sent."}},
        // Limits and pauses log on their own; only a warning's zap is called off.
        {"nothing was warned",
         5s,
         {Event(E::Sent), Event(E::Skipped), Event(E::Cancelled, EZapCancel::Paused)},
         {}},
        {"the warning is off",
         std::nullopt,
         {Event(E::Warned), Event(E::Cancelled, EZapCancel::PageLeft)},
         {}},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        EXPECT_EQ(NoticesFor(Case.Delay, Case.Events), Case.Shown);
    }
}

class TRecordingNotifier : public IDesktopNotifier {
public:
    void Show(const TDesktopNotice& Notice) override { Log->push_back("notice: " + Notice.Text); }
    std::vector<std::string>* Log = nullptr;
};

TEST(WarningNotices, TheSubscriberShowsTheNoticeBeforePassingTheEventOnOnlyWithTheWarningOn) {
    for (const bool WarningOn : {true, false}) {
        SCOPED_TRACE(WarningOn ? "on" : "off");
        std::vector<std::string> Log;
        auto Notifier = std::make_shared<TRecordingNotifier>();
        Notifier->Log = &Log;
        const auto Warning = WarningOn ? std::optional(TZapWarning{stVibrate, 50, 10s}) : std::nullopt;
        const TEngineSubscriber Tell = WithWarningNotices(
            [&Log](const TEngineEvent& Heard) {
                Log.push_back(Heard.Kind == TEngineEvent::Warned ? "warned" : "called off");
            },
            Warning, Notifier);
        Tell(Event(TEngineEvent::Warned));
        Tell(Event(TEngineEvent::Cancelled, EZapCancel::PageLeft));
        if (WarningOn)
            EXPECT_THAT(Log, ElementsAre("notice: Zap in 10 s: leave the page", "warned",
                                         "notice: Zap called off: the page was left.", "called off"));
        else
            EXPECT_THAT(Log, ElementsAre("warned", "called off"));
    }
}

} // namespace
