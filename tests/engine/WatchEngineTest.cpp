// Watching from start to stop without a display: a fake desktop retitles windows, fake devices record what
// reaches the shocker, and the engine's events are collected as the window would show them.
#include "engine/WatchEngine.h"
#include "devices/PavlokDevice.h"
#include "platform/fake/FakeTitleSource.h"
#include "support/FakeHttpsServer.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace std::chrono_literals;
using testing::ElementsAre;

namespace {

// Records every stimulus; can be told to fail (all stimuli, or those whose text starts with FailOnly), or to
// hang until released or abandoned.
class TRecordingDevice : public IStimulusDevice {
public:
    void Zap(std::int32_t Intensity) override { Receive("Zap " + std::to_string(Intensity)); }
    void Beep(std::int32_t Intensity) override { Receive("Beep " + std::to_string(Intensity)); }
    void Vibrate(std::int32_t Intensity) override { Receive("Vibrate " + std::to_string(Intensity)); }
    void Abandon() noexcept override {
        {
            std::lock_guard Lock(Mutex);
            Abandoned = true;
        }
        Changed.notify_all();
    }

    std::optional<std::string> Failure;
    std::string FailOnly;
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
    bool Abandoned = false;

    void Receive(std::string Stimulus) {
        std::unique_lock Lock(Mutex);
        Stimuli.push_back(Stimulus);
        Changed.notify_all();
        if (Hang)
            Changed.wait(Lock, [this] { return Released || Abandoned; });
        if (Abandoned)
            throw EStimulusDeviceError("Given up.");
        if (Failure && Stimulus.starts_with(FailOnly))
            throw EStimulusDeviceError(*Failure);
    }
};

// A device with a thread of its own (as PiShock's), whose stimuli end only when the test ends them: their
// outcomes come as late, and in the order, the test chooses.
class TTimedDevice : public IStimulusDevice, public IQueuedStimulusDevice {
public:
    void Zap(std::int32_t) override { ADD_FAILURE() << "Sent past the device's queue."; }
    void Beep(std::int32_t) override { ADD_FAILURE() << "Sent past the device's queue."; }
    void Vibrate(std::int32_t) override { ADD_FAILURE() << "Sent past the device's queue."; }
    void Queue(TStimulusType Type, std::int32_t Intensity, TDone Done) override {
        {
            std::lock_guard Lock(Mutex);
            Stimuli.push_back(std::string(StimulusTypeNames.at(Type)) + " " + std::to_string(Intensity));
            Times.push_back(std::chrono::steady_clock::now());
            Outcomes.push_back(std::move(Done));
        }
        Changed.notify_all();
    }

    std::vector<std::string> Received() {
        std::lock_guard Lock(Mutex);
        return Stimuli;
    }
    std::chrono::steady_clock::time_point TimeOf(std::size_t Index) {
        std::lock_guard Lock(Mutex);
        return Times.at(Index);
    }
    bool WaitForStimuli(std::size_t Count, std::chrono::milliseconds Timeout = 10s) {
        std::unique_lock Lock(Mutex);
        return Changed.wait_for(Lock, Timeout, [&] { return Stimuli.size() >= Count; });
    }
    // Ends the stimulus at Index (from 0): delivered, or failed as Failure says.
    void End(std::size_t Index, std::optional<EStimulusDeviceError> Failure = std::nullopt) {
        TDone Done;
        {
            std::lock_guard Lock(Mutex);
            Done = std::exchange(Outcomes.at(Index), nullptr);
        }
        ASSERT_TRUE(Done) << "Ended twice.";
        Done(Failure ? std::make_exception_ptr(*Failure) : nullptr);
    }

private:
    std::mutex Mutex;
    std::condition_variable Changed;
    std::vector<std::string> Stimuli;
    std::vector<std::chrono::steady_clock::time_point> Times;
    std::vector<TDone> Outcomes;
};

// The engine's events, as the window would receive them (from any thread).
class TReports {
public:
    TEngineSubscriber Subscriber() {
        return [this](const TEngineEvent& Event) {
            std::lock_guard Lock(Mutex);
            if (!Event.Line.empty())
                Lines.push_back(Event.Line);
            if (Event.Kind == TEngineEvent::PauseChanged)
                Pauses.push_back(Event.PauseEnd ? "paused" : "resumed");
            if (Event.Kind == TEngineEvent::SendsCounted)
                SendCounts.push_back(std::to_string(Event.Sends.size()));
            if (Event.Kind == TEngineEvent::Stopped)
                Stops.push_back(Event.Line);
            Changed.notify_all();
        };
    }
    std::vector<std::string> LogLines() { return Copy(Lines); }
    std::vector<std::string> PauseReports() { return Copy(Pauses); }
    std::vector<std::string> SendReports() { return Copy(SendCounts); }
    std::vector<std::string> StopReports() { return Copy(Stops); }
    bool WaitForLines(std::size_t Count, std::chrono::milliseconds Timeout = 10s) {
        std::unique_lock Lock(Mutex);
        return Changed.wait_for(Lock, Timeout, [&] { return Lines.size() >= Count; });
    }
    bool WaitForLine(const std::string& Line, std::chrono::milliseconds Timeout = 10s) {
        std::unique_lock Lock(Mutex);
        return Changed.wait_for(Lock, Timeout,
                                [&] { return std::find(Lines.begin(), Lines.end(), Line) != Lines.end(); });
    }
    bool WaitForPauseReports(std::size_t Count, std::chrono::milliseconds Timeout = 10s) {
        std::unique_lock Lock(Mutex);
        return Changed.wait_for(Lock, Timeout, [&] { return Pauses.size() >= Count; });
    }

private:
    std::mutex Mutex;
    std::condition_variable Changed;
    std::vector<std::string> Lines, Pauses, SendCounts, Stops;

    std::vector<std::string> Copy(const std::vector<std::string>& From) {
        std::lock_guard Lock(Mutex);
        return From;
    }
};

TWatchRule Rule(std::shared_ptr<IStimulusDevice> Device, TStimulusType Type, std::int32_t Intensity,
                std::u16string Text = u"Blocked by Cold Turkey", std::string Name = "Main window") {
    return TWatchRule{std::move(Name), std::move(Text), Type, Intensity, {{std::move(Device), "Band", {}}}};
}

class WatchEngineTest : public testing::Test {
protected:
    std::shared_ptr<TFakeDesktop> Desktop = std::make_shared<TFakeDesktop>();
    std::shared_ptr<TRecordingDevice> Device = std::make_shared<TRecordingDevice>();
    TReports Reports;

    std::unique_ptr<TWatchEngine> Start(TEngineSetup Setup, TReports& To) {
        std::vector<std::unique_ptr<ITitleSource>> Sources;
        Sources.push_back(Desktop->MakeSource());
        auto Engine = std::make_unique<TWatchEngine>(std::move(Setup), std::move(Sources), To.Subscriber());
        EXPECT_TRUE(Engine->WaitUntilListening(10s));
        return Engine;
    }
    std::unique_ptr<TWatchEngine> Start(TStimulusType Type, std::int32_t Intensity,
                                        TGuardRailOptions Limits = {},
                                        std::optional<TZapWarning> Warning = {}) {
        TEngineSetup Setup;
        Setup.Rules.push_back(Rule(Device, Type, Intensity));
        Setup.Limits = Limits;
        Setup.WarnBeforeZap = Warning;
        return Start(std::move(Setup), Reports);
    }

    // Window 1 leaves the page and comes back to it: one new match.
    void Match(std::uint64_t Window = 1) {
        Desktop->SetTitle(Window, std::string("New tab"));
        Desktop->SetTitle(Window, std::string("Blocked by Cold Turkey - Browser"));
        ASSERT_TRUE(Desktop->WaitUntilSeen());
    }
};

TEST_F(WatchEngineTest, EachMatchSendsTheChosenStimulusOnceAndLogsIt) {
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
        TEngineSetup Setup;
        Setup.Rules.push_back(Rule(Device, Case.Type, Case.Intensity, u"Blocked"));
        auto Engine = Start(std::move(Setup), CaseReports);
        Desktop->SetTitle(7, std::string("Blocked - Browser"));
        // The title changes but still shows the text: no new match.
        Desktop->SetTitle(7, std::string("Blocked - Browser (2)"));
        ASSERT_TRUE(Desktop->WaitUntilSeen());
        Engine->WaitUntilHandled();
        ASSERT_TRUE(Device->WaitForStimuli(1));
        Engine.reset();
        EXPECT_THAT(Device->Received(), ElementsAre(Case.Sent));
        EXPECT_THAT(CaseReports.LogLines(), ElementsAre(Case.Line));
        EXPECT_THAT(CaseReports.SendReports(), ElementsAre("1"));
        Desktop->CloseWindow(7);
    }
}

TEST_F(WatchEngineTest, TheLimitsDecideEachMatch) {
    TGuardRailOptions Options;
    Options.Ceiling = 40;
    Options.HourlyCap = 2;
    auto Engine = Start(stZap, 70, Options);
    for (int I = 0; I < 3; ++I)
        Match();
    Engine->WaitUntilHandled();
    ASSERT_TRUE(Device->WaitForStimuli(2));
    Engine.reset();
    EXPECT_THAT(Device->Received(), ElementsAre("Zap 40", "Zap 40"));
    EXPECT_THAT(
        Reports.LogLines(),
        ElementsAre(
            "Triggered Zap at intensity 40 (chosen 70, held to the ceiling of 40)",
            "Triggered Zap at intensity 40 (chosen 70, held to the ceiling of 40)",
            "The hourly cap of 2 answered matches is reached: further matches are skipped until a slot "
            "frees.",
            testing::StartsWith("Skipped a match: the hourly cap of 2 answered matches is reached; the "
                                "next is allowed in ")));
}

TEST_F(WatchEngineTest, APauseSwallowsMatchesUntilResumedOrRunOut) {
    auto Engine = Start(stVibrate, 50);
    Engine->TogglePause();
    EXPECT_TRUE(Engine->Paused());
    Match();
    Engine->WaitUntilHandled();
    Engine->TogglePause();
    EXPECT_FALSE(Engine->Paused());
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

    // A short pause runs out by itself, on the engine's thread, without a match to notice it.
    Engine.reset();
    TReports Short;
    TEngineSetup Setup;
    Setup.Rules.push_back(Rule(Device, stVibrate, 50));
    Setup.PauseLength = 200ms;
    auto Brief = Start(std::move(Setup), Short);
    Brief->TogglePause();
    ASSERT_TRUE(Short.WaitForPauseReports(2));
    EXPECT_THAT(Short.PauseReports(), ElementsAre("paused", "resumed"));
    EXPECT_FALSE(Brief->Paused());
}

TEST_F(WatchEngineTest, AFailedStimulusIsLoggedAndWatchingGoesOn) {
    Device->Failure = "Pavlok rejected the API token. Check it in \"Configure shockers\".";
    auto Engine = Start(stBeep, 20);
    Match();
    Match();
    ASSERT_TRUE(Reports.WaitForLines(4));
    const auto Lines = Reports.LogLines();
    EXPECT_EQ(std::count(Lines.begin(), Lines.end(), "Triggered Beep at intensity 20"), 2);
    EXPECT_EQ(std::count(Lines.begin(), Lines.end(), *Device->Failure), 2);
}

TEST_F(WatchEngineTest, StoppingGivesUpAStimulusThatHangsAndJoinsItsWorker) {
    // A device that cuts its call short when abandoned...
    Device->Hang = true;
    auto Engine = Start(stZap, 30);
    Match();
    ASSERT_TRUE(Device->WaitForStimuli(1));
    Engine.reset();
    // ... and a real one against a service that takes the request and never answers.
    TFakeHttpsServer Silent;
    Silent.SetReply({.Action = TFakeHttpsReply::TAction::NeverAnswer});
    TEngineSetup Setup;
    Setup.Rules.push_back(Rule(std::make_shared<TPavlokDevice>("token", Silent.Endpoint()), stZap, 30));
    Engine = Start(std::move(Setup), Reports);
    Match();
    ASSERT_TRUE(Silent.WaitForRequests(1, 10s));
    const auto Before = std::chrono::steady_clock::now();
    Engine.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - Before, 1s);
    EXPECT_EQ(Device->Received().size(), 1u);
}

TEST_F(WatchEngineTest, TheFirstRuleAnswersATitleChangeAndOnlyActiveRulesFire) {
    auto Second = std::make_shared<TRecordingDevice>();
    TEngineSetup Setup;
    Setup.Rules.push_back(Rule(Device, stZap, 60, u"Cold Turkey", "Blocker"));
    Setup.Rules.push_back(Rule(Second, stVibrate, 30, u"YouTube", "Video"));
    Setup.Rules.push_back(Rule(Second, stBeep, 10, u"Off", "Switched off"));
    Setup.RuleActive = [](const TWatchRule& Rule) { return Rule.Name != "Switched off"; };
    auto Engine = Start(std::move(Setup), Reports);
    Desktop->SetTitle(1, std::string("Cold Turkey - YouTube"));
    Desktop->SetTitle(2, std::string("YouTube"));
    Desktop->SetTitle(3, std::string("Off"));
    ASSERT_TRUE(Desktop->WaitUntilSeen());
    Engine->WaitUntilHandled();
    ASSERT_TRUE(Device->WaitForStimuli(1));
    ASSERT_TRUE(Second->WaitForStimuli(1));
    Engine.reset();
    EXPECT_THAT(Device->Received(), ElementsAre("Zap 60"));
    EXPECT_THAT(Second->Received(), ElementsAre("Vibrate 30"));
    EXPECT_THAT(Reports.LogLines(),
                ElementsAre("Triggered Zap at intensity 60",
                            "\"Video\" was passed over: \"Blocker\" answered the same title change.",
                            "Triggered Vibrate at intensity 30"));
}

TEST_F(WatchEngineTest, ARuleWithTwoShockersHoldsEachToItsMaximumAndNamesIt) {
    auto Collar = std::make_shared<TRecordingDevice>();
    Collar->Failure = "The PiShock broker rejected the command: offline";
    TEngineSetup Setup;
    Setup.Rules.push_back(
        TWatchRule{"Main window", u"Blocked", stZap, 70, {{Device, "Band", {}}, {Collar, "Collar", 20}}});
    auto Engine = Start(std::move(Setup), Reports);
    Desktop->SetTitle(1, std::string("Blocked"));
    ASSERT_TRUE(Desktop->WaitUntilSeen());
    // The lines can all be written before a worker took its stimulus: what is asserted is waited for.
    ASSERT_TRUE(Device->WaitForStimuli(1));
    ASSERT_TRUE(Collar->WaitForStimuli(1));
    ASSERT_TRUE(Reports.WaitForLines(3));
    Engine.reset();
    EXPECT_THAT(Device->Received(), ElementsAre("Zap 70"));
    EXPECT_THAT(Collar->Received(), ElementsAre("Zap 20"));
    EXPECT_THAT(Reports.LogLines(),
                testing::UnorderedElementsAre(
                    "Band: Triggered Zap at intensity 70",
                    "Collar: Triggered Zap at intensity 20 (chosen 70, held to this shocker's maximum of 20)",
                    "Collar: The PiShock broker rejected the command: offline"));
}

TEST_F(WatchEngineTest, TheLimitsCountOnlyWhatMayHaveReachedTheShocker) {
    struct TCase {
        const char* Name;
        EStimulusFate Fate;
        bool Counted;
    };
    const TCase Cases[] = {
        {"Could not reach the Pavlok API: Host not found", EStimulusFate::NotSent, false},
        {"Could not reach the Pavlok API: Timed out", EStimulusFate::MayHaveArrived, true},
    };
    TGuardRailOptions Limits;
    Limits.HourlyCap = 1;
    Limits.CooldownSeconds = 3600;
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        auto Timed = std::make_shared<TTimedDevice>();
        TReports CaseReports;
        TEngineSetup Setup;
        Setup.Rules.push_back(Rule(Timed, stVibrate, 40));
        Setup.Limits = Limits;
        auto Engine = Start(std::move(Setup), CaseReports);
        // A match whose stimulus is still on its way holds the next back, whatever becomes of it.
        Match();
        ASSERT_TRUE(Timed->WaitForStimuli(1));
        Match();
        Engine->WaitUntilHandled();
        Timed->End(0, EStimulusDeviceError(Case.Name, Case.Fate));
        ASSERT_TRUE(CaseReports.WaitForLine(Case.Name));
        if (!Case.Counted) {
            ASSERT_TRUE(CaseReports.WaitForLine(
                "The match does not count against the limits: nothing of it reached a shocker."));
        }
        Engine->WaitUntilHandled();
        Match();
        Engine->WaitUntilHandled();
        if (Case.Counted) {
            EXPECT_FALSE(Timed->WaitForStimuli(2, 100ms));
        } else {
            ASSERT_TRUE(Timed->WaitForStimuli(2));
            Timed->End(1);
        }
        Engine->WaitUntilHandled();
        Engine.reset();
        EXPECT_EQ(Timed->Received().size(), Case.Counted ? 1u : 2u);
        const auto Lines = CaseReports.LogLines();
        EXPECT_EQ(std::count_if(Lines.begin(), Lines.end(),
                                [](const std::string& Line) { return Line.starts_with("Skipped a match"); }),
                  Case.Counted ? 2 : 1);
        // What is kept for the next run: the failed stimulus is not among the times.
        const std::vector<std::string> Kept =
            Case.Counted ? std::vector<std::string>{"1"} : std::vector<std::string>{"1", "0", "1"};
        EXPECT_EQ(CaseReports.SendReports(), Kept);
        Desktop = std::make_shared<TFakeDesktop>();
    }
}

// "Warn before a zap": the warning at once, the zap after the delay only once the warning was delivered and
// while a window still shows the text.
class WarnFirstTest : public WatchEngineTest {
protected:
    static constexpr auto Delay = 300ms;

    std::unique_ptr<TWatchEngine> StartWarning(TGuardRailOptions Options = {}, std::int32_t Intensity = 60,
                                               TZapWarning Warning = {stBeep, 20, Delay}) {
        return Start(stZap, Intensity, Options, Warning);
    }

    static constexpr const char* WarningLine =
        "Triggered Beep at intensity 20 as a warning: the zap follows in 0.3 s unless the page is left";
};

TEST_F(WarnFirstTest, TheZapFollowsTheWarningWhenThePageStays) {
    auto Engine = StartWarning();
    const auto Start = std::chrono::steady_clock::now();
    Match();
    ASSERT_TRUE(Device->WaitForStimuli(2));
    EXPECT_GE(std::chrono::steady_clock::now() - Start, Delay);
    Engine.reset();
    EXPECT_THAT(Device->Received(), ElementsAre("Beep 20", "Zap 60"));
    EXPECT_THAT(Reports.LogLines(), ElementsAre(WarningLine, "Triggered Zap at intensity 60"));
}

TEST_F(WarnFirstTest, TheZapWaitsForItsWarningToBeDelivered) {
    Device->Hang = true;
    auto Engine = StartWarning();
    Match();
    ASSERT_TRUE(Device->WaitForStimuli(1));
    // Well past the delay, the warning is still on its way: no zap may come out of nowhere.
    EXPECT_FALSE(Device->WaitForStimuli(2, Delay * 3));
    Device->Hang = false;
    const auto Delivered = std::chrono::steady_clock::now();
    Device->Release();
    ASSERT_TRUE(Device->WaitForStimuli(2));
    // The whole delay counts from the warning's delivery, however late it came.
    EXPECT_GE(std::chrono::steady_clock::now() - Delivered, Delay);
    Engine.reset();
    EXPECT_THAT(Device->Received(), ElementsAre("Beep 20", "Zap 60"));
}

TEST_F(WarnFirstTest, AZapGoesOnlyAfterItsOwnWarningWasDelivered) {
    // The first match's warning hangs, its zap is called off (a pause, or the page left), and the next
    // match's warning goes out: each outcome belongs to its own warning, whichever ends first.
    struct TCase {
        const char* Name;
        bool Pause;
        bool FirstEndsFirst;
        bool SecondDelivered;
    };
    const TCase Cases[] = {
        {"pause, the first delivered first, the second fails", true, true, false},
        {"pause, the second fails first, then the first is delivered", true, false, false},
        {"pause, the first fails first, the second is delivered", true, true, true},
        {"pause, the second is delivered first, then the first fails", true, false, true},
        {"page left, the first delivered first, the second fails", false, true, false},
        {"page left, the second fails first, then the first is delivered", false, false, false},
        {"page left, the first fails first, the second is delivered", false, true, true},
        {"page left, the second is delivered first, then the first fails", false, false, true},
    };
    const EStimulusDeviceError Failed("The PiShock broker stopped replying");
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        auto Timed = std::make_shared<TTimedDevice>();
        TReports CaseReports;
        TEngineSetup Setup;
        Setup.Rules.push_back(Rule(Timed, stZap, 60));
        Setup.WarnBeforeZap = TZapWarning{stBeep, 20, Delay};
        auto Engine = Start(std::move(Setup), CaseReports);
        Match();
        ASSERT_TRUE(Timed->WaitForStimuli(1));
        if (Case.Pause) {
            Engine->TogglePause();
            Engine->TogglePause();
            ASSERT_TRUE(CaseReports.WaitForLine("Zap cancelled: matches are paused."));
        } else {
            Desktop->SetTitle(1, std::string("New tab"));
            ASSERT_TRUE(CaseReports.WaitForLine("Zap cancelled: the page was left within 0.3 s."));
        }
        Match();
        ASSERT_TRUE(Timed->WaitForStimuli(2));
        // Both warnings are late: the delay after the second match is long over.
        std::this_thread::sleep_for(Delay * 2);

        const auto EndFirst = [&] {
            if (Case.SecondDelivered)
                Timed->End(0, Failed);
            else
                Timed->End(0);
        };
        std::chrono::steady_clock::time_point SecondEnded;
        const auto EndSecond = [&] {
            SecondEnded = std::chrono::steady_clock::now();
            if (Case.SecondDelivered)
                Timed->End(1);
            else
                Timed->End(1, Failed);
        };
        if (Case.FirstEndsFirst) {
            EndFirst();
            // The first warning's outcome decides nothing about the second's zap.
            EXPECT_FALSE(Timed->WaitForStimuli(3, Delay * 2));
            EndSecond();
        } else {
            EndSecond();
            EndFirst();
        }
        if (Case.SecondDelivered) {
            ASSERT_TRUE(Timed->WaitForStimuli(3));
            EXPECT_GE(Timed->TimeOf(2) - SecondEnded, Delay);
        } else {
            ASSERT_TRUE(CaseReports.WaitForLine("Zap cancelled: the warning could not be sent."));
            EXPECT_FALSE(Timed->WaitForStimuli(3, Delay * 2));
        }
        Engine->WaitUntilHandled();
        Engine.reset();
        const std::vector<std::string> Expected =
            Case.SecondDelivered ? std::vector<std::string>{"Beep 20", "Beep 20", "Zap 60"}
                                 : std::vector<std::string>{"Beep 20", "Beep 20"};
        EXPECT_EQ(Timed->Received(), Expected);
        Desktop = std::make_shared<TFakeDesktop>();
    }
}

TEST_F(WarnFirstTest, EverythingThatEndsTheWarningCallsTheZapOff) {
    struct TCase {
        const char* Name;
        std::function<void(TFakeDesktop&, std::unique_ptr<TWatchEngine>&)> Action;
        std::vector<std::string> Lines; // after the warning's
        bool WarningFails = false;
    };
    const TCase Cases[] = {
        {"the title changes away",
         [](TFakeDesktop& Desktop, auto&) { Desktop.SetTitle(1, std::string("New tab - Browser")); },
         {"Zap cancelled: the page was left within 0.3 s."}},
        {"the window closes",
         [](TFakeDesktop& Desktop, auto&) { Desktop.CloseWindow(1); },
         {"Zap cancelled: the page was left within 0.3 s."}},
        {"matches are paused",
         [](TFakeDesktop&, auto& Engine) { Engine->TogglePause(); },
         {"", "Zap cancelled: matches are paused."}},
        {"watching stops",
         [](TFakeDesktop&, auto& Engine) { Engine.reset(); },
         {"Zap cancelled: watching stopped."}},
        {"the title source fails",
         [](TFakeDesktop& Desktop, auto&) { Desktop.Fail("The X display is gone. Start watching again."); },
         {"Zap cancelled: watching stopped.", "The X display is gone. Start watching again."}},
        {"the warning cannot be sent",
         [](TFakeDesktop&, auto&) {},
         {"The service answered 429.", "Zap cancelled: the warning could not be sent."},
         true},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        Device = std::make_shared<TRecordingDevice>();
        if (Case.WarningFails) {
            Device->Failure = "The service answered 429.";
            Device->FailOnly = "Beep";
        }
        TReports CaseReports;
        TEngineSetup Setup;
        Setup.Rules.push_back(Rule(Device, stZap, 60));
        Setup.WarnBeforeZap = TZapWarning{stBeep, 20, Delay};
        auto Engine = Start(std::move(Setup), CaseReports);
        Match();
        ASSERT_TRUE(Device->WaitForStimuli(1));
        Case.Action(*Desktop, Engine);
        ASSERT_TRUE(CaseReports.WaitForLines(1 + Case.Lines.size()));
        if (Engine)
            Engine->WaitUntilHandled();
        Engine.reset();
        EXPECT_THAT(Device->Received(), ElementsAre("Beep 20"));
        auto Lines = CaseReports.LogLines();
        ASSERT_EQ(Lines.size(), 1 + Case.Lines.size());
        EXPECT_EQ(Lines[0], WarningLine);
        for (std::size_t Index = 0; Index < Case.Lines.size(); ++Index) {
            if (!Case.Lines[Index].empty()) {
                EXPECT_EQ(Lines[Index + 1], Case.Lines[Index]);
            }
        }
        Desktop = std::make_shared<TFakeDesktop>();
    }
}

TEST_F(WarnFirstTest, TheZapIsDecidedAgainWhenItsTimeComes) {
    // The ceiling goes down to 10 during the wait: the zap follows it down.
    auto Engine = StartWarning({}, 80);
    Match();
    ASSERT_TRUE(Device->WaitForStimuli(1));
    TGuardRailOptions Lower;
    Lower.Ceiling = 10;
    Engine->SetLimits(Lower);
    ASSERT_TRUE(Device->WaitForStimuli(2));
    Engine.reset();
    EXPECT_THAT(Device->Received(), ElementsAre("Beep 20", "Zap 10"));
}

TEST_F(WarnFirstTest, WarningsAreLimitedAndCountedLikeEveryStimulusFromAMatch) {
    TGuardRailOptions Options;
    Options.Ceiling = 30;
    Options.HourlyCap = 1;
    Options.CooldownSeconds = 3600;
    auto Engine = StartWarning(Options, 60, {stVibrate, 90, Delay});
    Match();
    ASSERT_TRUE(Device->WaitForStimuli(1));
    // Leaving calls the zap off; coming back again and again sends no further warning.
    Desktop->SetTitle(1, std::string("New tab"));
    ASSERT_TRUE(Reports.WaitForLines(3));
    for (int Again = 0; Again < 4; ++Again)
        Match();
    Engine->WaitUntilHandled();
    Engine.reset();
    EXPECT_THAT(Device->Received(), ElementsAre("Vibrate 30"));
    const auto Lines = Reports.LogLines();
    ASSERT_EQ(Lines.size(), 7u);
    EXPECT_EQ(Lines[0],
              "Triggered Vibrate at intensity 30 (chosen 90, held to the ceiling of 30) as a warning: "
              "the zap follows in 0.3 s unless the page is left");
    EXPECT_EQ(
        Lines[1],
        "The hourly cap of 1 answered match is reached: further matches are skipped until a slot frees.");
    EXPECT_EQ(Lines[2], "Zap cancelled: the page was left within 0.3 s.");
    EXPECT_THAT(Lines[3], testing::StartsWith("Skipped a match: the cooldown has "));
}

TEST_F(WatchEngineTest, ATitleSourceThatCannotWatchIsLoggedAndStopsWatching) {
    Desktop->Fail("No X display to watch. Start Nudgekit in your desktop session.");
    TEngineSetup Setup;
    Setup.Rules.push_back(Rule(Device, stVibrate, 50));
    std::vector<std::unique_ptr<ITitleSource>> Sources;
    Sources.push_back(Desktop->MakeSource());
    TWatchEngine Engine(std::move(Setup), std::move(Sources), Reports.Subscriber());
    EXPECT_FALSE(Engine.WaitUntilListening(10s));
    ASSERT_TRUE(Reports.WaitForLines(1));
    EXPECT_THAT(Reports.StopReports(),
                ElementsAre("No X display to watch. Start Nudgekit in your desktop session."));
}

} // namespace

namespace {

TEST_F(WatchEngineTest, SourcesChosenOnTheEnginesThreadReportTheirLineAndNotices) {
    TEngineSetup Setup;
    Setup.Rules.push_back(Rule(Device, stBeep, 20));
    TWatchEngine Engine(
        std::move(Setup),
        [this] { return Desktop->MakeSources("Watching window titles on a fake desktop."); },
        Reports.Subscriber());
    ASSERT_TRUE(Engine.WaitUntilListening(10s));
    Desktop->Notice("Windows can no longer be seen.");
    Match();
    Desktop->Notice("Windows can be seen again.");
    ASSERT_TRUE(Desktop->WaitUntilSeen());
    Engine.WaitUntilHandled();
    EXPECT_THAT(Reports.LogLines(),
                ElementsAre("Watching window titles on a fake desktop.", "Windows can no longer be seen.",
                            "Triggered Beep at intensity 20", "Windows can be seen again."));
}

// Reports a match and a closed window, then ends as a source whose desktop went away.
class TShortLivedSource : public ITitleSource {
public:
    std::atomic<bool> Returned = false;
    std::string Name() const override { return "a desktop that goes away"; }
    void Run(ITitleSink& Sink, const std::function<void()>& OnListening) override {
        OnListening();
        Sink.Notice("Going away.");
        Sink.TitleChanged(1, u"Blocked by Cold Turkey - Browser");
        Sink.WindowGone(1);
        Returned = true;
        throw ETitleWatchUnavailable("The desktop went away.");
    }
    void RequestStop() noexcept override {}
};

TEST_F(WatchEngineTest, WhatASourceReportedIsHandledAfterTheSourceHasEnded) {
    TEngineSetup Setup;
    Setup.Rules.push_back(Rule(Device, stBeep, 20));
    std::vector<std::unique_ptr<ITitleSource>> Sources;
    auto Source = std::make_unique<TShortLivedSource>();
    auto* Short = Source.get();
    Sources.push_back(std::move(Source));
    // The engine's thread is held at the first report until the source's thread has left Run, so the rest
    // is handled once the source, and whatever it reported to, has ended.
    auto Held = [&, Tell = Reports.Subscriber()](const TEngineEvent& Event) {
        if (Event.Line == "Going away.") {
            while (!Short->Returned)
                std::this_thread::sleep_for(1ms);
            std::this_thread::sleep_for(50ms);
        }
        Tell(Event);
    };
    TWatchEngine Engine(std::move(Setup), std::move(Sources), Held);
    ASSERT_TRUE(Reports.WaitForLines(3));
    EXPECT_THAT(Reports.LogLines(),
                ElementsAre("Going away.", "Triggered Beep at intensity 20", "The desktop went away."));
}

TEST_F(WatchEngineTest, AChooserThatThrowsStopsWatching) {
    TEngineSetup Setup;
    Setup.Rules.push_back(Rule(Device, stBeep, 20));
    TWatchEngine Engine(
        std::move(Setup),
        []() -> TTitleSourceSet { throw ETitleWatchUnavailable("No route to window titles here."); },
        Reports.Subscriber());
    EXPECT_FALSE(Engine.WaitUntilListening(10s));
    ASSERT_TRUE(Reports.WaitForLines(1));
    EXPECT_THAT(Reports.StopReports(), ElementsAre("No route to window titles here."));
}

} // namespace
