// The WinEvent title source on its own, run under Wine; a plain program that ends in PASS or FAIL. The
// title changes come from TitleChanger.exe, another process, which knows what each change must give; this
// side feeds what the source reports to a matcher and tells every new match to it through a named semaphore.
#include "platform/win32/WinEventTitleSource.h"
#include "support/SiblingProgram.h"
#include "engine/RuleMatcher.h"

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <future>
#include <string>
#include <thread>

using namespace std::chrono_literals;

namespace {

const wchar_t SemaphoreName[] = L"NudgekitWatcherTestNotified";

bool Failed = false;

void Check(bool Condition, const char* What) {
    if (!Condition) {
        std::printf("  failed: %s\n", What);
        Failed = true;
    }
}

// Name changes of our own windows are never reported (Wine raises them despite WINEVENT_SKIPOWNPROCESS).
// The window stays until the end: a window already destroyed would be skipped for that reason alone.
HWND ChangeOwnWindowTitle() {
    const HWND Window = CreateWindowExW(0, L"STATIC", L"neutral", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100,
                                        nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    SetWindowTextW(Window, L"own Blocked by Cold Turkey");
    NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, Window, OBJID_WINDOW, CHILDID_SELF);
    return Window;
}

class TMatchCounter : public ITitleSink {
public:
    explicit TMatchCounter(HANDLE Notified) : Notified(Notified) {}

    void TitleChanged(std::uint64_t Window, std::u16string_view Title) override {
        if (!Matcher.TitleChanged({0, Window}, Title).empty()) {
            ++Matches;
            ReleaseSemaphore(Notified, 1, nullptr);
        }
    }
    void WindowGone(std::uint64_t Window) override { Matcher.WindowGone({0, Window}); }

    int Matches = 0;

private:
    HANDLE Notified;
    TRuleMatcher Matcher{{u"Blocked by Cold Turkey"}};
};

} // namespace

int main() {
    std::printf("Windows window-title source under Wine\n");

    // Stopping before the source got going, or right after, never hangs.
    for (int Round = 0; Round < 20; ++Round) {
        TWinEventTitleSource Early;
        TMatchCounter Ignored(nullptr);
        std::thread Runner([&] { Early.Run(Ignored, [] {}); });
        Early.RequestStop();
        Runner.join();
    }

    const HANDLE Notified = CreateSemaphoreW(nullptr, 0, 1000, SemaphoreName);
    Check(Notified != nullptr, "the semaphore was created");

    TWinEventTitleSource Source;
    TMatchCounter Counter(Notified);
    std::promise<void> Listening;
    std::string Problem;
    std::thread Runner([&] {
        try {
            Source.Run(Counter, [&] { Listening.set_value(); });
        } catch (const std::exception& Error) {
            Problem = Error.what();
        }
    });
    Check(Listening.get_future().wait_for(20s) == std::future_status::ready, "the hook was installed");

    const HWND OwnWindow = ChangeOwnWindowTitle();

    std::wstring CommandLine = L"\"" + SiblingPath(L"TitleChanger.exe") + L"\"";
    STARTUPINFOW Startup{};
    Startup.cb = sizeof(Startup);
    PROCESS_INFORMATION Process{};
    const bool Started = CreateProcessW(nullptr, CommandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                        nullptr, &Startup, &Process);
    Check(Started, "TitleChanger.exe started");
    if (Started) {
        WaitForSingleObject(Process.hProcess, INFINITE);
        DWORD ExitCode = 1;
        GetExitCodeProcess(Process.hProcess, &ExitCode);
        Check(ExitCode == 0, "every title change gave what it should (see above)");
        CloseHandle(Process.hThread);
        CloseHandle(Process.hProcess);
    }
    DestroyWindow(OwnWindow);
    Source.RequestStop();
    Runner.join();
    if (!Problem.empty())
        std::printf("  %s\n", Problem.c_str());
    Check(Problem.empty(), "the source ran until it was stopped");
    std::printf("  %d notifications\n", Counter.Matches);
    CloseHandle(Notified);
    std::printf("%s\n", Failed ? "FAIL" : "PASS");
    return Failed ? 1 : 0;
}
