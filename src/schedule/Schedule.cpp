#include "schedule/Schedule.h"

#include "common/Blanks.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

using namespace std::chrono;

namespace {

bool IsDigit(char C) {
    return C >= '0' && C <= '9';
}

bool EqualsIgnoringAsciiCase(std::string_view A, std::string_view B) {
    const auto Lower = [](char C) { return C >= 'A' && C <= 'Z' ? static_cast<char>(C - 'A' + 'a') : C; };
    return A.size() == B.size() &&
           std::equal(A.begin(), A.end(), B.begin(), [&](char X, char Y) { return Lower(X) == Lower(Y); });
}

std::string Quoted(std::string_view Text) {
    return "\"" + std::string(Text) + "\"";
}

[[noreturn]] void Fail(std::string_view Span, const std::string& Problem) {
    throw EScheduleError("The span " + Quoted(Span) + " " + Problem);
}

// "H:MM" or "HH:MM" as minutes since midnight, up to Most; none when it is no such time.
std::optional<int> ParseTime(std::string_view Text, int Most) {
    const std::size_t Colon = Text.find(':');
    if (Colon == std::string_view::npos || Colon == 0 || Colon > 2 || Text.size() != Colon + 3)
        return std::nullopt;
    if (!std::all_of(Text.begin(), Text.begin() + Colon, IsDigit) ||
        !std::all_of(Text.begin() + Colon + 1, Text.end(), IsDigit))
        return std::nullopt;
    const int Hour = std::stoi(std::string(Text.substr(0, Colon)));
    const int Minute = std::stoi(std::string(Text.substr(Colon + 1)));
    const int Total = Hour * 60 + Minute;
    if (Minute > 59 || Total > Most)
        return std::nullopt;
    return Total;
}

std::string FormatTime(int Minutes) {
    char Text[8];
    std::snprintf(Text, sizeof Text, "%02d:%02d", Minutes / 60 % 100, Minutes % 60);
    return Text;
}

// The day Name names, Monday 0: its short name or its full name, in any case.
std::size_t DayIndex(std::string_view Span, std::string_view Name) {
    for (std::size_t Index = 0; Index < WeekDayNames.size(); ++Index)
        if (EqualsIgnoringAsciiCase(Name, WeekDayNames[Index]) ||
            EqualsIgnoringAsciiCase(Name, FullWeekDayNames[Index]))
            return Index;
    Fail(Span, Name.empty() ? std::string("has a day missing in a range of days.")
                            : "names " + Quoted(Name) +
                                  ", which is not a day; the days are Mon, Tue, Wed, Thu, Fri, Sat and Sun "
                                  "(or Monday to Sunday), and Mon-Fri names the days from one to the other.");
}

TScheduleSpan ParseSpan(std::string_view Span) {
    const auto FirstDigit = std::find_if(Span.begin(), Span.end(), IsDigit);
    if (FirstDigit == Span.end())
        Fail(Span, "has no times; write a span as days and times, like \"Mon,Tue 20:00-23:30\".");
    const std::string_view DayText =
        TrimBlanks(Span.substr(0, static_cast<std::size_t>(FirstDigit - Span.begin())));
    if (DayText.empty())
        Fail(Span, "names no day; write the days before the times, like \"Mon,Tue 20:00-23:30\".");

    TScheduleSpan Result;
    for (std::string_view Rest = DayText;;) {
        const std::size_t Comma = std::min(Rest.find(','), Rest.size());
        const std::string_view Days = TrimBlanks(Rest.substr(0, Comma));
        if (Days.empty())
            Fail(Span, "has a day missing between commas.");
        // "Fri-Mon" wraps over the weekend.
        const std::size_t Dash = std::min(Days.find('-'), Days.size());
        const std::size_t First = DayIndex(Span, TrimBlanks(Days.substr(0, Dash)));
        const std::size_t Last =
            Dash == Days.size() ? First : DayIndex(Span, TrimBlanks(Days.substr(Dash + 1)));
        for (std::size_t Index = First;; Index = (Index + 1) % WeekDayNames.size()) {
            Result.Days[Index] = true;
            if (Index == Last)
                break;
        }
        if (Comma == Rest.size())
            break;
        Rest.remove_prefix(Comma + 1);
    }

    std::string Times;
    std::copy_if(FirstDigit, Span.end(), std::back_inserter(Times), [](char C) { return !IsBlank(C); });
    // "Mon 10:00-12:00, Tue 14:00-16:00": two spans that a comma cannot part, since commas part days.
    if (const std::size_t Comma = Times.find(','); Comma != std::string::npos)
        Fail(Span, "goes on after a comma; separate spans with ';', like \"Mon 10:00-12:00; Tue "
                   "14:00-16:00\".");
    const std::size_t Dash = Times.find('-');
    if (Dash == std::string::npos)
        Fail(Span, "needs the time it starts and the time it ends, like \"20:00-23:30\".");
    const std::string_view From = std::string_view(Times).substr(0, Dash);
    const std::string_view To = std::string_view(Times).substr(Dash + 1);
    const std::optional<int> FromMinute = ParseTime(From, TScheduleSpan::MinutesPerDay - 1);
    if (!FromMinute)
        Fail(Span, "starts at " + Quoted(From) + ", which is not a time of day from 00:00 to 23:59.");
    const std::optional<int> ToMinute = ParseTime(To, TScheduleSpan::MinutesPerDay);
    if (!ToMinute)
        Fail(Span, "ends at " + Quoted(To) + ", which is not a time of day from 00:00 to 24:00.");
    if (*FromMinute == *ToMinute)
        Fail(Span, "starts and ends at the same time; a span needs two different times.");
    Result.FromMinute = *FromMinute;
    Result.ToMinute = *ToMinute;
    return Result;
}

struct TOpenInterval {
    system_clock::time_point Open;
    system_clock::time_point Close;
};

// The times the spans are open, for the spans that start on the local days First to Last.
std::vector<TOpenInterval> OpenIntervals(const std::vector<TScheduleSpan>& Spans, local_days First,
                                         local_days Last, const ILocalTimeZone& Zone) {
    std::vector<TOpenInterval> Intervals;
    for (local_days Day = First; Day <= Last; Day += days(1)) {
        const unsigned DayIndex = weekday(Day).iso_encoding() - 1;
        for (const TScheduleSpan& Span : Spans) {
            if (!Span.Days[DayIndex])
                continue;
            const local_seconds Start = Day + minutes(Span.FromMinute);
            const local_seconds End =
                Day + minutes(Span.ToMinute) + (Span.ToMinute <= Span.FromMinute ? days(1) : days(0));
            const TOpenInterval Interval{FromLocalSeconds(Start, Zone), FromLocalSeconds(End, Zone)};
            // A span wholly inside the hour the clock skips does not happen that night.
            if (Interval.Open < Interval.Close)
                Intervals.push_back(Interval);
        }
    }
    return Intervals;
}

bool IsInside(const std::vector<TOpenInterval>& Intervals, system_clock::time_point At) {
    return std::any_of(Intervals.begin(), Intervals.end(), [At](const TOpenInterval& Interval) {
        return Interval.Open <= At && At < Interval.Close;
    });
}

local_days LocalDayOf(system_clock::time_point At, const ILocalTimeZone& Zone) {
    return floor<days>(ToLocalSeconds(At, Zone));
}

} // namespace

TSchedule::TSchedule(std::vector<TScheduleSpan> Spans) : SpanList(std::move(Spans)) {}

TSchedule TSchedule::Parse(std::string_view Text) {
    std::vector<TScheduleSpan> Spans;
    for (std::string_view Rest = Text;;) {
        const std::size_t Semicolon = std::min(Rest.find(';'), Rest.size());
        if (const std::string_view Span = TrimBlanks(Rest.substr(0, Semicolon)); !Span.empty())
            Spans.push_back(ParseSpan(Span));
        if (Semicolon == Rest.size())
            break;
        Rest.remove_prefix(Semicolon + 1);
    }
    return TSchedule(std::move(Spans));
}

std::string TSchedule::Format() const {
    std::string Text;
    for (const TScheduleSpan& Span : SpanList) {
        if (!Text.empty())
            Text += "; ";
        std::string Days;
        for (std::size_t Index = 0; Index < Span.Days.size(); ++Index)
            if (Span.Days[Index])
                Days += (Days.empty() ? "" : ",") + std::string(WeekDayNames[Index]);
        Text += Days + " " + FormatTime(Span.FromMinute) + "-" + FormatTime(Span.ToMinute);
    }
    return Text;
}

bool TSchedule::IsOpen(system_clock::time_point At, const ILocalTimeZone& Zone) const {
    if (IsAlways())
        return true;
    // A span that crosses midnight opened yesterday; one day more leaves room for a changed offset.
    const local_days Today = LocalDayOf(At, Zone);
    return IsInside(OpenIntervals(SpanList, Today - days(2), Today, Zone), At);
}

std::optional<TScheduleChange> TSchedule::NextChange(system_clock::time_point After,
                                                     const ILocalTimeZone& Zone) const {
    if (IsAlways())
        return std::nullopt;
    const local_days Today = LocalDayOf(After, Zone);
    const std::vector<TOpenInterval> Intervals =
        OpenIntervals(SpanList, Today - days(2), Today + days(8), Zone);
    // Spans of later days are not in the list, so the list tells the truth only before they could begin.
    const system_clock::time_point Horizon = FromLocalSeconds(Today + days(9), Zone);
    // Walks the openings (+1) and closings (-1) in time order, counting the spans open; spans that meet or
    // overlap change nothing where one ends and another goes on.
    std::vector<std::pair<system_clock::time_point, int>> Edges;
    int OpenCount = 0;
    for (const TOpenInterval& Interval : Intervals) {
        if (Interval.Open <= After && After < Interval.Close)
            ++OpenCount;
        if (Interval.Open > After && Interval.Open < Horizon)
            Edges.emplace_back(Interval.Open, 1);
        if (Interval.Close > After && Interval.Close < Horizon)
            Edges.emplace_back(Interval.Close, -1);
    }
    std::sort(Edges.begin(), Edges.end());
    const bool OpenNow = OpenCount > 0;
    for (std::size_t Index = 0; Index < Edges.size();) {
        const system_clock::time_point At = Edges[Index].first;
        for (; Index < Edges.size() && Edges[Index].first == At; ++Index)
            OpenCount += Edges[Index].second;
        if ((OpenCount > 0) != OpenNow)
            return TScheduleChange{At, !OpenNow};
    }
    return std::nullopt;
}
