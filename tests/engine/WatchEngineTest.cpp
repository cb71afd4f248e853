// Watching from start to stop without a display: a fake desktop retitles windows, a fake device records
// what reaches the shocker, and the session's events are collected as the window would show them.
#include "session/WatchSession.h"
#include "support/watch/FakeTitleEventSource.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <regex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using testing::ElementsAre;

namespace {

// Records every stimulus; can be told to fail, or to hang until released.
class TRecordingDevice : public IStimulusDevice {
public:
    void Zap(std::int32_t Intensity) override { Receive("Zap " + std::to_string(Intensity)); }
    void Beep(std::int32_t Intensity) override { Receive("Beep " + std::to_string(Intensity)); }
    void Vibrate(std::int32_t Intensity) override { Receive("Vibrate " + std::to_string(Intensity)); }

    std::optional<std::string> Failure;
    bool Hang = false;

    std::vector<std::string> Received() {
        std::lock_guard Lock(Mutex);
        return Stimuli;
    }
    bool WaitForStimuli(std::size_t Count, std::chrono::milliseconds Timeout = 10s) {
        std::unique_lock Lock(Mutex);
        return Changed.wait_for(Lock, Timeout, [&] { return Stimuli.size() >= Count; });
    }
    void Release() {
        {
            std::lock_guard Lock(Mutex);
            Released = true;
        }
        Changed.notify_all();
    }

private:
    std::mutex Mutex;
    std::condition_variable Changed;
    std::vector<std::string> Stimuli;
    bool Released = false;

    void Receive(std::string Stimulus) {
        std::unique_lock Lock(Mutex);
        Stimuli.push_back(std::move(Stimulus));
        Changed.notify_all();
        if (Hang)
            Changed.wait(Lock, [this] { return Released; });
        if (Failure)
            throw EStimulusDeviceError(*Failure);
    }
};

// The session's reports, as the window would receive them (from any thread).
class TReports {
public:
    TWatchSessionEvents Events() {
        TWatchSessionEvents Events;
        Events.Log = [this](const std::string& Line) { Add(Lines, Line); };
        Events.PauseChanged = [this](std::optional<std::chrono::system_clock::time_point> End) {
            Add(Pauses, End ? "paused" : "resumed");
        };
        Events.SendsChanged = [this](const std::vector<std::int64_t>& Sends, std::optional<std::int64_t>) {
            Add(SendCounts, std::to_string(Sends.size()));
        };
        return Events;
    }
    std::vector<std::string> LogLines() { return Copy(Lines); }
    std::vector<std::string> PauseReports() { return Copy(Pauses); }
    std::vector<std::string> SendReports() { return Copy(SendCounts); }
    bool WaitForLines(std::size_t Count, std::chrono::milliseconds Timeout = 10s) {
        std::unique_lock Lock(Mutex);
        return Changed.wait_for(Lock, Timeout, [&] { return Lines.size() >= Count; });
    }
    bool WaitForPauseReports(std::size_t Count, std::chrono::milliseconds Timeout = 10s) {
        std::unique_lock Lock(Mutex);
        return Changed.wait_for(Lock, Timeout, [&] { return Pauses.size() >= Count; });
    }

private:
    std::mutex Mutex;
    std::condition_variable Changed;
    std::vector<std::string> Lines, Pauses, SendCounts;

    void Add(std::vector<std::string>& To, std::string What) {
        {
            std::lock_guard Lock(Mutex);
            To.push_back(std::move(What));
        }
        Changed.notify_all();
    }
    std::vector<std::string> Copy(const std::vector<std::string>& From) {
        std::lock_guard Lock(Mutex);
        return From;
    }
};

class WatchSessionTest : public testing::Test {
protected:
    std::shared_ptr<TFakeDesktop> Desktop = std::make_shared<TFakeDesktop>();
    std::shared_ptr<TRecordingDevice> Device = std::make_shared<TRecordingDevice>();
    TReports Reports;

    std::unique_ptr<TWatchSession>
    Start(TStimulusType Type, std::int32_t Intensity, TGuardRailOptions Options = {},
          std::chrono::milliseconds PauseLength = TWatchSession::DefaultPauseLength) {
        TWatchChoices Choices;
        Choices.Device = Device;
        Choices.StimulusType = Type;
        Choices.Intensity = Intensity;
        Choices.TitleSearchText = u"Blocked by Cold Turkey";
        auto Session =
            std::make_unique<TWatchSession>(std::move(Choices), std::make_unique<TGuardRails>(Options),
                                            Reports.Events(), Desktop->MakeSource(), PauseLength);
        EXPECT_TRUE(Session->WaitUntilListening(10s));
        return Session;
    }

    // Window 1 leaves the page and comes back to it: one new match.
    void Match() {
        Desktop->SetTitle(1, std::string("New tab"));
        Desktop->SetTitle(1, std::string("Blocked by Cold Turkey - Browser"));
        ASSERT_TRUE(Desktop->WaitUntilSeen());
    }
};

TEST_F(WatchSessionTest, EachMatchSendsTheChosenStimulusOnceAndLogsIt) {
    struct TCase {
        TStimulusType Type;
        std::int32_t Intensity;
        const char* Sent;
        const char* Line;
    };
    const TCase Cases[] = {
        {stVibrate, 70, "Vibrate 70", "Triggered Vibrate at intensity 70"},
        {stZap, 1, "Zap 1", "Triggered Zap at intensity 1"},
        {stBeep, 100, "Beep 100", "Triggered Beep at intensity 100"},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Line);
        Device = std::make_shared<TRecordingDevice>();
        TReports CaseReports;
        TWatchChoices Choices{Device, Case.Type, Case.Intensity, u"Blocked", {}, {}};
        TWatchSession Session(std::move(Choices), std::make_unique<TGuardRails>(), CaseReports.Events(),
                              Desktop->MakeSource());
        ASSERT_TRUE(Session.WaitUntilListening(10s));
        Desktop->SetTitle(7, std::string("Blocked - Browser"));
        // The title changes but still shows the text: no new match.
        Desktop->SetTitle(7, std::string("Blocked - Browser (2)"));
        ASSERT_TRUE(Desktop->WaitUntilSeen());
        ASSERT_TRUE(Device->WaitForStimuli(1));
        ASSERT_TRUE(CaseReports.WaitForLines(1));
        std::this_thread::sleep_for(100ms);
        EXPECT_THAT(Device->Received(), ElementsAre(Case.Sent));
        EXPECT_THAT(CaseReports.LogLines(), ElementsAre(Case.Line));
        EXPECT_THAT(CaseReports.SendReports(), ElementsAre("1"));
        Desktop->CloseWindow(7);
    }
}

TEST_F(WatchSessionTest, TheGuardRailsDecideEachMatch) {
    TGuardRailOptions Options;
    Options.Ceiling = 40;
    Options.HourlyCap = 2;
    auto Session = Start(stZap, 70, Options);
    for (int I = 0; I < 3; ++I)
        Match();
    ASSERT_TRUE(Reports.WaitForLines(4));
    ASSERT_TRUE(Device->WaitForStimuli(2));
    std::this_thread::sleep_for(100ms);
    EXPECT_THAT(Device->Received(), ElementsAre("Zap 40", "Zap 40"));
    EXPECT_THAT(
        Reports.LogLines(),
        ElementsAre("Triggered Zap at intensity 40 (chosen 70, held to the ceiling of 40)",
                    "Triggered Zap at intensity 40 (chosen 70, held to the ceiling of 40)",
                    "The hourly cap of 2 stimuli is reached: further matches are skipped until a slot "
                    "frees.",
                    testing::StartsWith("Skipped a match: the hourly cap of 2 stimuli is reached; the "
                                        "next is allowed in ")));
}

TEST_F(WatchSessionTest, APauseSwallowsMatchesUntilResumedOrRunOut) {
    auto Session = Start(stVibrate, 50);
    Session->TogglePause();
    EXPECT_TRUE(Session->Paused());
    Match();
    Session->WaitUntilMatchesHandled();
    Session->TogglePause();
    EXPECT_FALSE(Session->Paused());
    Match();
    ASSERT_TRUE(Device->WaitForStimuli(1));
    ASSERT_TRUE(Reports.WaitForLines(3));
    const auto Lines = Reports.LogLines();
    // std::regex, not MatchesRegex: GoogleTest's own regular expressions on Windows know no brackets.
    EXPECT_TRUE(std::regex_match(Lines[0], std::regex(R"(Paused: matches send nothing until \d\d:\d\d\.)")))
        << Lines[0];
    EXPECT_EQ(Lines[1], "The pause is over; it skipped 1 match.");
    EXPECT_EQ(Lines[2], "Triggered Vibrate at intensity 50");
    EXPECT_THAT(Reports.PauseReports(), ElementsAre("paused", "resumed"));

    // A short pause runs out by itself, on the session's thread, without a match to notice it.
    TReports Short;
    TWatchChoices Choices{Device, stVibrate, 50, u"Blocked", {}, {}};
    TWatchSession Brief(std::move(Choices), std::make_unique<TGuardRails>(), Short.Events(),
                        Desktop->MakeSource(), 200ms);
    Brief.TogglePause();
    ASSERT_TRUE(Short.WaitForPauseReports(2));
    EXPECT_THAT(Short.PauseReports(), ElementsAre("paused", "resumed"));
    EXPECT_FALSE(Brief.Paused());
}

TEST_F(WatchSessionTest, AFailedStimulusIsLoggedAndWatchingGoesOn) {
    Device->Failure = "Pavlok rejected the API token. Check it in \"Configure shockers\".";
    auto Session = Start(stBeep, 20);
    Match();
    Match();
    ASSERT_TRUE(Reports.WaitForLines(4));
    const auto Lines = Reports.LogLines();
    EXPECT_EQ(std::count(Lines.begin(), Lines.end(), "Triggered Beep at intensity 20"), 2);
    EXPECT_EQ(std::count(Lines.begin(), Lines.end(), *Device->Failure), 2);
}

TEST_F(WatchSessionTest, StoppingDoesNotWaitForAStimulusThatHangs) {
    Device->Hang = true;
    auto Session = Start(stZap, 30);
    Match();
    ASSERT_TRUE(Device->WaitForStimuli(1));
    const auto Before = std::chrono::steady_clock::now();
    Session.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - Before, 5s);
    // Nothing reaches the device once the session is gone.
    Desktop->SetTitle(2, std::string("Blocked by Cold Turkey"));
    Device->Release();
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(Device->Received().size(), 1u);
}

// "Warn before a zap": the warning at once, the zap after the delay only while a window still shows the text.
class WarnFirstTest : public WatchSessionTest {
protected:
    static constexpr auto Delay = 300ms;

    std::unique_ptr<TWatchSession> StartWarning(TGuardRailOptions Options = {}) {
        TWatchChoices Choices{Device, stZap, 60, u"Blocked by Cold Turkey", {}, {}};
        Choices.WarnBeforeZap = TZapWarning{stBeep, 20, Delay};
        auto Session =
            std::make_unique<TWatchSession>(std::move(Choices), std::make_unique<TGuardRails>(Options),
                                            Reports.Events(), Desktop->MakeSource());
        EXPECT_TRUE(Session->WaitUntilListening(10s));
        return Session;
    }

    static constexpr const char* WarningLine =
        "Triggered Beep at intensity 20 as a warning: the zap follows in 0.3 s unless the page is left";
};

TEST_F(WarnFirstTest, TheZapFollowsTheWarningWhenThePageStays) {
    auto Session = StartWarning();
    const auto Start = std::chrono::steady_clock::now();
    Match();
    ASSERT_TRUE(Device->WaitForStimuli(2));
    EXPECT_GE(std::chrono::steady_clock::now() - Start, Delay);
    EXPECT_THAT(Device->Received(), ElementsAre("Beep 20", "Zap 60"));
    ASSERT_TRUE(Reports.WaitForLines(2));
    EXPECT_THAT(Reports.LogLines(), ElementsAre(WarningLine, "Triggered Zap at intensity 60"));
    EXPECT_THAT(Reports.SendReports(), ElementsAre("1"));
}

TEST_F(WarnFirstTest, LeavingThePageClosingTheWindowPausingOrStoppingCallsTheZapOff) {
    struct TCase {
        const char* Name;
        std::function<void(TFakeDesktop&, std::unique_ptr<TWatchSession>&)> Action;
        const char* Line;
    };
    const TCase Cases[] = {
        {"the title changes away",
         [](TFakeDesktop& Desktop, auto&) { Desktop.SetTitle(1, std::string("New tab - Browser")); },
         "Zap cancelled: the page was left within 0.3 s."},
        {"the window closes", [](TFakeDesktop& Desktop, auto&) { Desktop.CloseWindow(1); },
         "Zap cancelled: the page was left within 0.3 s."},
        {"matches are paused", [](TFakeDesktop&, auto& Session) { Session->TogglePause(); },
         "Zap cancelled: matches are paused."},
        {"watching stops", [](TFakeDesktop&, auto& Session) { Session.reset(); },
         "Zap cancelled: watching stopped."},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        Device = std::make_shared<TRecordingDevice>();
        TReports CaseReports;
        TWatchChoices Choices{Device, stZap, 60, u"Blocked by Cold Turkey", {}, {}};
        Choices.WarnBeforeZap = TZapWarning{stBeep, 20, Delay};
        auto Session = std::make_unique<TWatchSession>(std::move(Choices), std::make_unique<TGuardRails>(),
                                                       CaseReports.Events(), Desktop->MakeSource());
        ASSERT_TRUE(Session->WaitUntilListening(10s));
        Match();
        ASSERT_TRUE(Device->WaitForStimuli(1));
        Case.Action(*Desktop, Session);
        if (Session) {
            ASSERT_TRUE(Desktop->WaitUntilSeen());
        }
        std::this_thread::sleep_for(Delay + 300ms);
        EXPECT_THAT(Device->Received(), ElementsAre("Beep 20"));
        EXPECT_THAT(CaseReports.LogLines(), testing::Contains(Case.Line));
        EXPECT_THAT(CaseReports.SendReports(), testing::IsEmpty());
        Session.reset();
        Desktop->CloseWindow(1);
    }
}

TEST_F(WarnFirstTest, AMatchDuringTheWarningAddsNothingAndACalledOffZapUsesUpNoLimit) {
    TGuardRailOptions Options;
    Options.HourlyCap = 1;
    Options.CooldownSeconds = 600;
    auto Session = StartWarning(Options);
    Match();
    // Another window comes to the page while the first warning waits.
    Desktop->SetTitle(2, std::string("Blocked by Cold Turkey"));
    ASSERT_TRUE(Desktop->WaitUntilSeen());
    Session->WaitUntilMatchesHandled();
    Desktop->SetTitle(1, std::string("New tab"));
    Desktop->CloseWindow(2);
    ASSERT_TRUE(Reports.WaitForLines(2));
    EXPECT_THAT(Reports.LogLines(),
                ElementsAre(WarningLine, "Zap cancelled: the page was left within 0.3 s."));

    // Neither the cap of one nor the cooldown saw the called-off zap.
    Match();
    ASSERT_TRUE(Device->WaitForStimuli(3));
    EXPECT_THAT(Device->Received(), ElementsAre("Beep 20", "Beep 20", "Zap 60"));
    ASSERT_TRUE(Reports.WaitForLines(5));
    EXPECT_EQ(Reports.LogLines()[3], "Triggered Zap at intensity 60");
}

TEST_F(WatchSessionTest, AWindowSystemThatCannotBeWatchedIsLogged) {
    Desktop->MakeUnavailable("No X display to watch. Start Nudgekit in your desktop session.");
    TWatchChoices Choices{Device, stVibrate, 50, u"Blocked", {}, {}};
    TWatchSession Session(std::move(Choices), std::make_unique<TGuardRails>(), Reports.Events(),
                          Desktop->MakeSource());
    EXPECT_FALSE(Session.WaitUntilListening(10s));
    ASSERT_TRUE(Reports.WaitForLines(1));
    EXPECT_THAT(Reports.LogLines(),
                ElementsAre("No X display to watch. Start Nudgekit in your desktop session."));
}

} // namespace
