// What one PiShock stimulus costs on a connection that is already open (so TLS and the WebSocket opening
// are left out), and what the client thread costs while it sits connected with nothing to do. Measured
// against the local fake broker, so network latency is left out too.
#include "devices/PiShockDevice.h"
#include "support/FakePiShockBroker.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using TClock = std::chrono::steady_clock;

constexpr int WarmUps = 20;
constexpr int Stimuli = 500;
constexpr auto IdleWindow = 3s;

double Percentile(std::vector<double> Values, double Fraction) {
    std::sort(Values.begin(), Values.end());
    const auto Index = static_cast<std::size_t>(Fraction * static_cast<double>(Values.size() - 1) + 0.5);
    return Values[Index];
}

double Milliseconds(TClock::duration Duration) {
    return std::chrono::duration<double, std::milli>(Duration).count();
}

std::set<std::string> ThreadIds() {
    std::set<std::string> Ids;
    for (const auto& Entry : std::filesystem::directory_iterator("/proc/self/task"))
        Ids.insert(Entry.path().filename().string());
    return Ids;
}

struct TThreadUsage {
    double CpuMilliseconds = 0;
    long ContextSwitches = 0; // voluntary ones are the thread's wake-ups from a wait
};

TThreadUsage UsageOf(const std::string& ThreadId) {
    TThreadUsage Usage;
    const std::string Folder = "/proc/self/task/" + ThreadId;
    std::ifstream Stat(Folder + "/stat");
    std::string Line;
    std::getline(Stat, Line);
    // Fields after the parenthesised name: state is field 3, utime and stime are fields 14 and 15.
    std::istringstream Fields(Line.substr(Line.rfind(')') + 2));
    std::vector<std::string> Values;
    for (std::string Value; Fields >> Value;)
        Values.push_back(Value);
    const double TicksPerMillisecond = static_cast<double>(sysconf(_SC_CLK_TCK)) / 1000.0;
    Usage.CpuMilliseconds =
        static_cast<double>(std::stol(Values.at(11)) + std::stol(Values.at(12))) / TicksPerMillisecond;
    std::ifstream Status(Folder + "/status");
    while (std::getline(Status, Line))
        if (Line.rfind("voluntary_ctxt_switches:", 0) == 0)
            Usage.ContextSwitches = std::stol(Line.substr(Line.find(':') + 1));
    return Usage;
}

} // namespace

int main() {
    try {
        TFakePiShockBroker Broker;
        const auto ThreadsBefore = ThreadIds();
        TPiShockDevice Device("bench", "bench-key", 1001, 42, 7, {}, Broker.Endpoint());
        std::string ClientThread;
        for (const std::string& Id : ThreadIds())
            if (!ThreadsBefore.contains(Id))
                ClientThread = Id;
        if (ClientThread.empty())
            throw std::runtime_error("the client thread was not found");

        for (int I = 0; I < WarmUps; ++I)
            Device.Zap(70);
        std::vector<double> ToBroker, ToReturn;
        for (int I = 0; I < Stimuli; ++I) {
            const auto Start = TClock::now();
            Device.Zap(70);
            const auto Returned = TClock::now();
            ToReturn.push_back(Milliseconds(Returned - Start));
            ToBroker.push_back(Milliseconds(Broker.Messages().back().ReceivedAt - Start));
        }

        const TThreadUsage Before = UsageOf(ClientThread);
        std::this_thread::sleep_for(IdleWindow);
        const TThreadUsage After = UsageOf(ClientThread);
        const double Seconds = std::chrono::duration<double>(IdleWindow).count();

        std::printf("%-44s %10s %10s  %s\n", "figure", "median", "p99", "unit");
        std::printf("%-44s %10.3f %10.3f  %s\n", "Zap until the broker has the PUBLISH",
                    Percentile(ToBroker, 0.5), Percentile(ToBroker, 0.99), "ms");
        std::printf("%-44s %10.3f %10.3f  %s\n", "Zap until it returns (broker replied)",
                    Percentile(ToReturn, 0.5), Percentile(ToReturn, 0.99), "ms");
        std::printf("%-44s %10.2f %10s  %s\n", "client thread CPU, connected and idle",
                    (After.CpuMilliseconds - Before.CpuMilliseconds) / Seconds, "-", "ms/s");
        std::printf("%-44s %10.1f %10s  %s\n", "client thread wake-ups, connected and idle",
                    static_cast<double>(After.ContextSwitches - Before.ContextSwitches) / Seconds, "-",
                    "1/s");
        return 0;
    } catch (const std::exception& Error) {
        std::fprintf(stderr, "pishock_bench: %s\n", Error.what());
        return 1;
    }
}
