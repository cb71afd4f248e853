// The cost of one Pavlok stimulus: every stimulus opens a fresh TCP and TLS connection, so this is mostly
// the handshake, which a resumed TLS session shortens. Measured against local fake servers, one that offers
// sessions and one that does not, so network latency is left out.
#include "devices/PavlokDevice.h"
#include "devices/TlsClient.h"
#include "support/FakeHttpsServer.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <vector>

namespace {

constexpr int WarmUps = 5;
constexpr int Stimuli = 200;

template <class TAction> double MillisecondsOf(TAction Action) {
    const auto Start = std::chrono::steady_clock::now();
    Action();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - Start).count();
}

template <class TAction> std::vector<double> SortedTimes(int Count, TAction Action) {
    std::vector<double> Milliseconds;
    Milliseconds.reserve(Count);
    for (int I = 0; I < Count; ++I) {
        const auto Start = std::chrono::steady_clock::now();
        Action();
        Milliseconds.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - Start).count());
    }
    std::sort(Milliseconds.begin(), Milliseconds.end());
    return Milliseconds;
}

double Percentile(const std::vector<double>& Sorted, double Fraction) {
    const auto Index = static_cast<std::size_t>(Fraction * static_cast<double>(Sorted.size() - 1) + 0.5);
    return Sorted[Index];
}

} // namespace

int main() {
    try {
        TFakeHttpsServer Server;
        TPavlokDevice Device("bench-token", Server.Endpoint());
        TFakeHttpsServer FullServer(TTestCertificate::Trusted, false);
        TPavlokDevice FullDevice("bench-token", FullServer.Endpoint());

        for (int I = 0; I < WarmUps; ++I) {
            Device.Zap(70);
            FullDevice.Zap(70);
        }
        // Taken in turns, so both see the same load from the rest of the machine.
        std::vector<double> Stimulus, Full;
        for (int I = 0; I < Stimuli; ++I) {
            Stimulus.push_back(MillisecondsOf([&] { Device.Zap(70); }));
            Full.push_back(MillisecondsOf([&] { FullDevice.Zap(70); }));
        }
        std::sort(Stimulus.begin(), Stimulus.end());
        std::sort(Full.begin(), Full.end());
        if (Server.ResumedSessions().back() != true || FullServer.ResumedSessions().back() != false)
            throw std::runtime_error("the sessions were not resumed as planned");
        // Part of every stimulus in the product, where the roots come from the system store rather than
        // the one test CA the fake server needs.
        const auto Context = SortedTimes(Stimuli, [] { MakeTlsClientContext(PavlokApiEndpoint()); });

        std::printf("%-48s %10s %10s  %s\n", "figure", "median", "p99", "unit");
        std::printf("%-48s %10.2f %10.2f  %s\n", "Pavlok stimulus, full TLS handshake each",
                    Percentile(Full, 0.5), Percentile(Full, 0.99), "ms");
        std::printf("%-48s %10.2f %10.2f  %s\n", "Pavlok stimulus, resumed TLS session",
                    Percentile(Stimulus, 0.5), Percentile(Stimulus, 0.99), "ms");
        std::printf("%-48s %10.2f %10.2f  %s\n", "Pavlok stimulus, resumed / full handshake",
                    Percentile(Stimulus, 0.5) / Percentile(Full, 0.5),
                    Percentile(Stimulus, 0.99) / Percentile(Full, 0.99), "ratio");
        std::printf("%-48s %10.2f %10.2f  %s\n", "client TLS context with the system trust store",
                    Percentile(Context, 0.5), Percentile(Context, 0.99), "ms");
        return 0;
    } catch (const std::exception& Error) {
        std::fprintf(stderr, "pavlok_bench: %s\n", Error.what());
        return 1;
    }
}
