// Any text as a schedule: it reads or raises EScheduleError and nothing else; what reads is written in a form
// that reads back as the same schedule; and where it says it next changes, in a zone with daylight-saving
// time, it does change there and not before.
#include "FuzzCheck.h"

#include "schedule/Schedule.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace {

using namespace std::chrono;

// One hour ahead of UTC, two from 29 March to 25 October 2026.
class TZone : public ILocalTimeZone {
public:
    seconds UtcOffset(system_clock::time_point Time) const override {
        const sys_seconds Forward = sys_days(year(2026) / 3 / 29) + hours(1);
        const sys_seconds Back = sys_days(year(2026) / 10 / 25) + hours(1);
        return hours(Time >= Forward && Time < Back ? 2 : 1);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    // The first four bytes pick the moment (minutes into 2026), the rest is the text.
    std::uint32_t Minutes = 0;
    if (Size >= 4) {
        std::memcpy(&Minutes, Data, 4);
        Data += 4;
        Size -= 4;
    }
    const std::string_view Text(reinterpret_cast<const char*>(Data), Size);
    TSchedule Schedule;
    try {
        Schedule = TSchedule::Parse(Text);
    } catch (const EScheduleError& Error) {
        FUZZ_CHECK(std::strlen(Error.what()) > 0);
        return 0;
    }
    FUZZ_CHECK(TSchedule::Parse(Schedule.Format()) == Schedule);
    for (const TScheduleSpan& Span : Schedule.Spans())
        FUZZ_CHECK(Span.FromMinute != Span.ToMinute && Span.FromMinute < TScheduleSpan::MinutesPerDay &&
                   Span.ToMinute <= TScheduleSpan::MinutesPerDay);

    const TZone Zone;
    const system_clock::time_point After =
        sys_days(year(2026) / 1 / 1) + minutes(Minutes % (366 * 24 * 60)) + seconds(Minutes % 60);
    const bool OpenNow = Schedule.IsOpen(After, Zone);
    if (const std::optional<TScheduleChange> Change = Schedule.NextChange(After, Zone)) {
        FUZZ_CHECK(Change->At > After);
        FUZZ_CHECK(Change->Opens == !OpenNow);
        FUZZ_CHECK(Schedule.IsOpen(Change->At, Zone) == Change->Opens);
        FUZZ_CHECK(Schedule.IsOpen(Change->At - seconds(1), Zone) == OpenNow);
    } else {
        FUZZ_CHECK(Schedule.IsOpen(After + days(7), Zone) == OpenNow);
    }
    return 0;
}
