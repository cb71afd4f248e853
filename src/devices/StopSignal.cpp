#include "devices/StopSignal.h"

TStopSignal::TWakeUp::TWakeUp(TStopSignal& Signal, std::function<void()> Callback) : Signal(Signal) {
    std::lock_guard Guard(Signal.Lock);
    if (Signal.IsRequested) {
        Entry = Signal.WakeUps.end();
        Callback();
        return;
    }
    Entry = Signal.WakeUps.insert(Signal.WakeUps.end(), std::move(Callback));
}

TStopSignal::TWakeUp::~TWakeUp() {
    std::lock_guard Guard(Signal.Lock);
    if (Entry != Signal.WakeUps.end())
        Signal.WakeUps.erase(Entry);
}

void TStopSignal::Request() {
    std::lock_guard Guard(Lock);
    if (IsRequested.exchange(true))
        return;
    for (const auto& WakeUp : WakeUps)
        WakeUp();
}
