// What watching costs while nothing happens, and how fast a match becomes a PiShock stimulus. Watches real
// window titles on an X display (DISPLAY); another X client in this process changes them, the main thread
// plays the GUI thread, and the devices talk to the local fake services.
#include "devices/PavlokDevice.h"
#include "devices/PiShockDevice.h"
#include "engine/WatchEngine.h"
#include "platform/TitleSources.h"
#include "support/FakeHttpsServer.h"
#include "support/FakePiShockBroker.h"
#include "support/watch/TestGuiQueue.h"
#include "support/x11/X11TestClient.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using TClock = std::chrono::steady_clock;

namespace {

const std::string Text = "Blocked by Cold Turkey";
constexpr auto IdleWindow = 5s;
constexpr int Changes = 300;

// Voluntary context switches of the program's own threads (those named "nk-..."), summed by name: each is
// one wake-up from a wait.
std::map<std::string, long> WakeUpsByThreadName() {
    std::map<std::string, long> WakeUps;
    for (const auto& Entry : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream Comm(Entry.path() / "comm");
        std::string Name;
        std::getline(Comm, Name);
        if (Name.rfind("nk-", 0) != 0)
            continue;
        std::ifstream Status(Entry.path() / "status");
        for (std::string Line; std::getline(Status, Line);)
            if (Line.rfind("voluntary_ctxt_switches:", 0) == 0)
                WakeUps[Name] += std::stol(Line.substr(Line.find(':') + 1));
    }
    return WakeUps;
}

void PrintIdleWakeUps(const char* Shocker) {
    const auto Before = WakeUpsByThreadName();
    std::this_thread::sleep_for(IdleWindow);
    const auto After = WakeUpsByThreadName();
    const double Seconds = std::chrono::duration<double>(IdleWindow).count();
    double Total = 0;
    for (const auto& [Name, Count] : After) {
        const auto Earlier = Before.find(Name);
        const double PerSecond =
            static_cast<double>(Count - (Earlier == Before.end() ? 0 : Earlier->second)) / Seconds;
        Total += PerSecond;
        std::printf("%-58s %10.2f %10s  %s\n",
                    ("idle watching, " + std::string(Shocker) + ": " + Name + " wake-ups").c_str(), PerSecond,
                    "-", "1/s");
    }
    std::printf("%-58s %10.2f %10s  %s\n",
                ("idle watching, " + std::string(Shocker) + ": all threads' wake-ups").c_str(), Total, "-",
                "1/s");
}

double Percentile(std::vector<double> Values, double Fraction) {
    std::sort(Values.begin(), Values.end());
    return Values[std::min(Values.size() - 1, static_cast<std::size_t>(Fraction * Values.size()))];
}

class TBench {
public:
    explicit TBench(std::shared_ptr<IStimulusDevice> Device) {
        if (!Client.Connected())
            throw std::runtime_error("it needs an X display (DISPLAY)");
        TEngineSetup Setup;
        Setup.Rules.push_back(
            {"Main window", u"Blocked by Cold Turkey", stZap, 70, {{std::move(Device), "Bench", {}}}});
        Engine.emplace(std::move(Setup), ChooseTitleSources().Sources, [this](const TEngineEvent& Event) {
            if (Event.Kind == TEngineEvent::Matched)
                Queue.Post([this] { ++Matches; });
            else if (Event.Kind == TEngineEvent::Failed || Event.Kind == TEngineEvent::Stopped)
                std::fprintf(stderr, "%s\n", Event.Line.c_str());
        });
        if (!Engine->WaitUntilListening(10s))
            throw std::runtime_error("watching did not start");
        Window = Client.CreateTopLevel("neutral");
        if (!Client.WaitUntilTopLevel(Window))
            throw std::runtime_error("the test window did not appear");
    }

    // Shows the text in the title and runs the GUI queue until the engine told of the match (the stimulus
    // is on its way). The first time, the sources may not follow the new window yet: it is shown the text
    // until they do. A title is read when its change is handled, so each "neutral" is given time to be
    // seen (and the window to leave the rule's set) before the text comes back; that time is not part of
    // the latency.
    void Match() {
        const int Before = Matches;
        for (int Attempt = 0; Attempt < 5 && Matches == Before; ++Attempt) {
            if (Attempt > 0) {
                Client.SetTitle(Window, "neutral");
                std::this_thread::sleep_for(100ms);
            }
            Client.SetTitle(Window, "x " + Text);
            Queue.RunUntil([&] { return Matches > Before; }, 2s);
        }
        if (Matches == Before)
            throw std::runtime_error("a title change was not reported");
        Client.SetTitle(Window, "neutral");
        std::this_thread::sleep_for(20ms);
    }

private:
    TX11TestClient Client;
    TTestGuiQueue Queue;
    int Matches = 0;
    // As the program watches: the engine hands each stimulus to the device, with its own thread where it
    // has one.
    std::optional<TWatchEngine> Engine;
    xcb_window_t Window = 0;
};

} // namespace

int main() {
    try {
        std::printf("%-58s %10s %10s  %s\n", "figure", "median", "p99", "unit");
        {
            TFakePiShockBroker Broker;
            auto Device = std::make_shared<TPiShockDevice>("bench", "bench-key", 1001, 42, 7,
                                                           TConnectionProblemHandler{}, Broker.Endpoint());
            TBench Bench(Device);
            Bench.Match(); // the first stimulus may wait for the connection
            if (!Broker.WaitForMessages(2, 10s))
                throw std::runtime_error("the broker got no PUBLISH");
            std::vector<double> Latencies;
            for (int Index = 0; Index < Changes; ++Index) {
                const std::size_t Before = Broker.Messages().size();
                const auto Start = TClock::now();
                Bench.Match();
                if (!Broker.WaitForMessages(Before + 1, 10s))
                    throw std::runtime_error("the broker got no PUBLISH");
                Latencies.push_back(
                    std::chrono::duration<double, std::milli>(Broker.Messages().back().ReceivedAt - Start)
                        .count());
            }
            std::printf("%-58s %10.3f %10.3f  %s\n", "title change to PUBLISH at the broker (300 changes)",
                        Percentile(Latencies, 0.5), Percentile(Latencies, 0.99), "ms");
            PrintIdleWakeUps("PiShock");
        }
        {
            TFakeHttpsServer Server;
            auto Device = std::make_shared<TPavlokDevice>("bench-token", Server.Endpoint());
            TBench Bench(Device);
            Bench.Match();
            if (!Server.WaitForRequests(1, 10s))
                throw std::runtime_error("the Pavlok server got no request");
            std::this_thread::sleep_for(200ms);
            PrintIdleWakeUps("Pavlok");
        }
        return 0;
    } catch (const std::exception& Error) {
        std::fprintf(stderr, "watching_bench: %s\n", Error.what());
        return 1;
    }
}
