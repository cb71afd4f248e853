// How fast watching reports a title change, and what following other programs' title changes costs.
// Needs an X display (DISPLAY); another X client in this process changes the titles, and the main thread
// plays the GUI thread that hears of the engine's matches.
#include "engine/WatchEngine.h"
#include "platform/TitleSources.h"
#include "support/watch/TestGuiQueue.h"
#include "support/x11/X11TestClient.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using TClock = std::chrono::steady_clock;

namespace {

const std::string Text = "Blocked by Cold Turkey";

double CpuMilliseconds(clockid_t Clock) {
    timespec Time{};
    clock_gettime(Clock, &Time);
    return Time.tv_sec * 1e3 + Time.tv_nsec / 1e6;
}

struct TFigure {
    double Median;
    double P99;
};

TFigure Summarise(std::vector<double> Samples) {
    std::sort(Samples.begin(), Samples.end());
    const auto At = [&](double Fraction) {
        return Samples[std::min(Samples.size() - 1, static_cast<std::size_t>(Fraction * Samples.size()))];
    };
    return {At(0.5), At(0.99)};
}

// A shocker that takes every stimulus at once.
class TNoDevice : public IStimulusDevice {
public:
    void Zap(std::int32_t) override {}
    void Beep(std::int32_t) override {}
    void Vibrate(std::int32_t) override {}
};

class TBench {
public:
    bool Start() {
        if (!Client.Connected())
            return false;
        TEngineSetup Setup;
        Setup.Rules.push_back({"Main window",
                               u"Blocked by Cold Turkey",
                               stVibrate,
                               70,
                               {{std::make_shared<TNoDevice>(), "Bench", {}}}});
        Engine.emplace(std::move(Setup), ChooseTitleSources().Sources, [this](const TEngineEvent& Event) {
            if (Event.Kind == TEngineEvent::Matched)
                Queue.Post([this] { ++Matches; });
            else if (!Event.Line.empty() && Event.Kind != TEngineEvent::Sent)
                std::fprintf(stderr, "%s\n", Event.Line.c_str());
        });
        if (!Engine->WaitUntilListening(10s))
            return false;
        for (xcb_window_t& Window : Windows) {
            Window = Client.CreateTopLevel("neutral");
            if (!Client.WaitUntilTopLevel(Window))
                return false;
        }
        // New windows are reported with the title they appear with; make sure both are followed.
        for (xcb_window_t Window : Windows)
            if (!Match(Window))
                return false;
        return true;
    }

    // One change that shows the text; true once its notification ran on this ("GUI") thread.
    bool Match(xcb_window_t Window) {
        const int Before = Matches;
        Client.SetTitle(Window, "x " + Text);
        const bool Seen = Queue.RunUntil([&] { return Matches > Before; }, 10s);
        // Re-arm it; the other window's next match shows that this change was handled, as X reports only
        // that a title changed, and a later read would see a later title.
        Client.SetTitle(Window, "neutral");
        return Seen;
    }

    std::vector<double> Latencies(int Count) {
        std::vector<double> Samples;
        for (int Index = 0; Index < Count; ++Index) {
            const auto Start = TClock::now();
            if (!Match(Windows[Index % 2]))
                return {};
            Samples.push_back(std::chrono::duration<double, std::milli>(TClock::now() - Start).count());
        }
        return Samples;
    }

    // CPU time of the watching threads while it handles Count changes to titles without the text: the
    // process's CPU time less this thread's.
    double WatcherCpu(int Count) {
        const double ProcessBefore = CpuMilliseconds(CLOCK_PROCESS_CPUTIME_ID);
        const double OwnBefore = CpuMilliseconds(CLOCK_THREAD_CPUTIME_ID);
        for (int Index = 0; Index < Count; ++Index)
            Client.SetTitle(Windows[0], "neutral " + std::to_string(Index));
        if (!Match(Windows[1])) // handled after all the others
            return -1;
        return (CpuMilliseconds(CLOCK_PROCESS_CPUTIME_ID) - ProcessBefore) -
               (CpuMilliseconds(CLOCK_THREAD_CPUTIME_ID) - OwnBefore);
    }

private:
    TX11TestClient Client;
    TTestGuiQueue Queue;
    int Matches = 0;
    std::optional<TWatchEngine> Engine;
    xcb_window_t Windows[2] = {};
};

} // namespace

int main() {
    TBench Bench;
    if (!Bench.Start()) {
        std::fprintf(stderr, "watcher_bench needs an X display (DISPLAY) on which the watcher can run.\n");
        return 1;
    }
    const std::vector<double> Latencies = Bench.Latencies(1000);
    std::vector<double> Cpu;
    for (int Round = 0; Round < 9; ++Round)
        Cpu.push_back(Bench.WatcherCpu(10000));
    if (Latencies.empty() || std::count(Cpu.begin(), Cpu.end(), -1.0) > 0) {
        std::fprintf(stderr, "A title change was not reported.\n");
        return 1;
    }
    const TFigure Latency = Summarise(Latencies);
    const TFigure CpuTime = Summarise(Cpu);
    std::printf("%-58s %10s %10s  %s\n", "figure", "median", "p99", "unit");
    std::printf("%-58s %10.3f %10.3f  %s\n", "title change by another client to a match (1000 changes)",
                Latency.Median, Latency.P99, "ms");
    std::printf("%-58s %10.1f %10.1f  %s\n", "watching CPU per 10,000 changes without the text (9 rounds)",
                CpuTime.Median, CpuTime.P99, "ms");
    return 0;
}
