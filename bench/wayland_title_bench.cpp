// How fast the wlroots title source reports a title change of a native Wayland window. Needs a wlroots
// compositor (WAYLAND_DISPLAY; scripts/bench.sh runs it under a headless sway); a plain xdg-shell client
// in this process changes the title on a connection of its own.
#include "platform/wayland/WaylandTestClient.h"
#include "platform/wayland/WlrootsTitleSource.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using TClock = std::chrono::steady_clock;

namespace {

// Counts the titles reported; the bench waits for each.
class TCountingSink : public ITitleSink {
public:
    void TitleChanged(std::uint64_t, std::u16string_view) override {
        {
            std::lock_guard Lock(Mutex);
            ++Titles;
        }
        Changed.notify_all();
    }
    void WindowGone(std::uint64_t) override {}

    bool WaitForMore(int Before) {
        std::unique_lock Lock(Mutex);
        return Changed.wait_for(Lock, 10s, [&] { return Titles > Before; });
    }
    int Count() {
        std::lock_guard Lock(Mutex);
        return Titles;
    }

    std::mutex Mutex;
    std::condition_variable Changed;
    int Titles = 0;
};

} // namespace

int main() {
    TWlrootsTitleSource Source;
    TCountingSink Sink;
    std::mutex Mutex;
    std::condition_variable Changed;
    bool Listening = false;
    std::string Failure;
    std::thread Watcher([&] {
        try {
            Source.Run(Sink, [&] {
                std::lock_guard Lock(Mutex);
                Listening = true;
                Changed.notify_all();
            });
        } catch (const std::exception& Error) {
            std::lock_guard Lock(Mutex);
            Failure = Error.what();
            Changed.notify_all();
        }
    });
    bool Started = false;
    {
        std::unique_lock Lock(Mutex);
        Started = Changed.wait_for(Lock, 10s, [&] { return Listening || !Failure.empty(); }) && Listening;
    }
    std::vector<double> Samples;
    if (Started) {
        TWaylandTestClient Client;
        auto Window = Client.Open("neutral");
        Sink.WaitForMore(0);
        for (int Index = 0; Index < 1000; ++Index) {
            const int Before = Sink.Count();
            const auto Start = TClock::now();
            Window->SetTitle(Index % 2 == 0 ? "x Blocked by Cold Turkey" : "neutral");
            if (!Sink.WaitForMore(Before))
                break;
            Samples.push_back(std::chrono::duration<double, std::milli>(TClock::now() - Start).count());
        }
    }
    Source.RequestStop();
    Watcher.join();
    if (Samples.size() != 1000) {
        std::fprintf(stderr, "wayland_title_bench needs a wlroots compositor (WAYLAND_DISPLAY)%s%s\n",
                     Failure.empty() ? "." : ": ", Failure.c_str());
        return 1;
    }
    std::sort(Samples.begin(), Samples.end());
    std::printf("%-58s %10s %10s  %s\n", "figure", "median", "p99", "unit");
    std::printf("%-58s %10.3f %10.3f  %s\n", "title change to title sink, Wayland (sway) (1000 changes)",
                Samples[Samples.size() / 2], Samples[Samples.size() * 99 / 100], "ms");
    return 0;
}
