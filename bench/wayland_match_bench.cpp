// How fast a native Wayland window's title change to the text becomes a match in the engine, on the route
// the engine chooses for the session it runs in (scripts/bench.sh runs it under a headless sway and a
// headless KWin). The window is the tests' plain Wayland window program (the first argument) driven over its standard input;
// the second argument names the figure's desktop.
#include "engine/WatchEngine.h"
#include "platform/TitleSources.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

using namespace std::chrono_literals;
using TClock = std::chrono::steady_clock;

namespace {

class TNoDevice : public IStimulusDevice {
public:
    void Zap(std::int32_t) override {}
    void Beep(std::int32_t) override {}
    void Vibrate(std::int32_t) override {}
};

// The window program: "open TITLE", "title TITLE", each answered "ok" once the compositor has had it.
class TWindowProgram {
public:
    explicit TWindowProgram(const char* Path) {
        int ToChild[2], FromChild[2];
        if (pipe(ToChild) != 0 || pipe(FromChild) != 0)
            std::exit(1);
        posix_spawn_file_actions_t Actions;
        posix_spawn_file_actions_init(&Actions);
        posix_spawn_file_actions_adddup2(&Actions, ToChild[0], 0);
        posix_spawn_file_actions_adddup2(&Actions, FromChild[1], 1);
        posix_spawn_file_actions_addclose(&Actions, ToChild[1]);
        posix_spawn_file_actions_addclose(&Actions, FromChild[0]);
        char* Arguments[] = {const_cast<char*>(Path), nullptr};
        if (posix_spawn(&Pid, Path, &Actions, nullptr, Arguments, environ) != 0)
            std::exit(1);
        posix_spawn_file_actions_destroy(&Actions);
        close(ToChild[0]);
        close(FromChild[1]);
        Input = ToChild[1];
        Output = FromChild[0];
    }
    ~TWindowProgram() {
        close(Input);
        close(Output);
        waitpid(Pid, nullptr, 0);
    }
    bool Send(const std::string& Line) {
        const std::string Command = Line + "\n";
        if (write(Input, Command.data(), Command.size()) != static_cast<ssize_t>(Command.size()))
            return false;
        std::string Answer;
        for (;;) {
            pollfd Ready{Output, POLLIN, 0};
            char Byte = 0;
            if (poll(&Ready, 1, 60000) <= 0 || read(Output, &Byte, 1) != 1)
                return false;
            if (Byte != '\n')
                Answer += Byte;
            else if (Answer == "ok")
                return true;
            else
                Answer.clear();
        }
    }

private:
    pid_t Pid = -1;
    int Input = -1;
    int Output = -1;
};

} // namespace

int main(int Argc, char** Argv) {
    if (Argc < 3) {
        std::fprintf(stderr, "usage: wayland_match_bench WINDOW_PROGRAM DESKTOP\n");
        return 2;
    }
    std::mutex Mutex;
    std::condition_variable Changed;
    int Matches = 0;
    TEngineSetup Setup;
    Setup.Rules.push_back(TWatchRule{
        "Main window", u"Blocked by Cold Turkey", stBeep, 1, {{std::make_shared<TNoDevice>(), "Band", {}}}});
    TWatchEngine Engine(std::move(Setup), TWatchEngine::TSourceChooser(&ChooseTitleSources),
                        [&](const TEngineEvent& Event) {
                            if (Event.Kind != TEngineEvent::Matched)
                                return;
                            std::lock_guard Lock(Mutex);
                            ++Matches;
                            Changed.notify_all();
                        });
    constexpr int Changes = 200;
    std::vector<double> Samples;
    if (Engine.WaitUntilListening(60s)) {
        TWindowProgram Window(Argv[1]);
        Window.Send("open neutral");
        // A compositor may pass on two quick title changes as one (sway does): the title without the text
        // stays a moment, and a change that brought no match is tried again and not counted.
        for (int Index = 0, Misses = 0; Index < Changes && Misses < 20; ++Index) {
            int Before = 0;
            {
                std::lock_guard Lock(Mutex);
                Before = Matches;
            }
            const auto Start = TClock::now();
            if (!Window.Send("title x Blocked by Cold Turkey " + std::to_string(Index)))
                break;
            std::unique_lock Lock(Mutex);
            if (Changed.wait_for(Lock, 2s, [&] { return Matches > Before; }))
                Samples.push_back(std::chrono::duration<double, std::milli>(TClock::now() - Start).count());
            else
                ++Misses, --Index;
            Lock.unlock();
            Window.Send("title neutral");
            std::this_thread::sleep_for(20ms);
        }
    }
    if (Samples.size() != Changes) {
        std::fprintf(stderr,
                     "wayland_match_bench needs a desktop with a route to native Wayland windows (%zu of %d "
                     "matches seen).\n",
                     Samples.size(), Changes);
        return 1;
    }
    std::sort(Samples.begin(), Samples.end());
    const std::string Figure = "title change to a match, Wayland (" + std::string(Argv[2]) + ") (" +
                               std::to_string(Changes) + " changes)";
    std::printf("%-58s %10s %10s  %s\n", "figure", "median", "p99", "unit");
    std::printf("%-58s %10.3f %10.3f  %s\n", Figure.c_str(), Samples[Samples.size() / 2],
                Samples[Samples.size() * 99 / 100], "ms");
    return 0;
}
