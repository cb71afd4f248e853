// The Windows backend of the watcher on its own, run under Wine; a plain program that ends in PASS or FAIL.
// The title changes come from TitleChanger.exe, another process, which knows what each change must give;
// this side reports every notification to it through a named semaphore.
#include "support/watch/TestGuiQueue.h"
#include "support/SiblingProgram.h"
#include "watch/WindowTitleWatcher.h"

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <string>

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

} // namespace

int main() {
    std::printf("Windows window-title watcher under Wine\n");

    // Stopping before the thread got going, or right after, never hangs.
    TTestGuiQueue Idle;
    for (int Round = 0; Round < 20; ++Round)
        TWindowTitleWatcher(
            u"x", [](TWindowTitleWatcher&) {}, Idle.Poster());

    const HANDLE Notified = CreateSemaphoreW(nullptr, 0, 1000, SemaphoreName);
    Check(Notified != nullptr, "the semaphore was created");

    TTestGuiQueue Queue;
    int Matches = 0;
    std::string Problem;
    {
        TWindowTitleWatcher Watcher(
            u"Blocked by Cold Turkey",
            [&](TWindowTitleWatcher&) {
                ++Matches;
                ReleaseSemaphore(Notified, 1, nullptr);
            },
            Queue.Poster(), [&](const std::string& Message) { Problem = Message; });
        Check(Watcher.WaitUntilListening(20s), "the hook was installed");
        if (!Problem.empty())
            std::printf("  %s\n", Problem.c_str());

        const HWND OwnWindow = ChangeOwnWindowTitle();

        std::wstring CommandLine = L"\"" + SiblingPath(L"TitleChanger.exe") + L"\"";
        STARTUPINFOW Startup{};
        Startup.cb = sizeof(Startup);
        PROCESS_INFORMATION Process{};
        const bool Started = CreateProcessW(nullptr, CommandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                            nullptr, &Startup, &Process);
        Check(Started, "TitleChanger.exe started");
        if (Started) {
            // Be the GUI thread until the other process is done.
            while (WaitForSingleObject(Process.hProcess, 0) == WAIT_TIMEOUT)
                Queue.RunUntil([] { return false; }, 20ms);
            DWORD ExitCode = 1;
            GetExitCodeProcess(Process.hProcess, &ExitCode);
            Check(ExitCode == 0, "every title change gave what it should (see above)");
            CloseHandle(Process.hThread);
            CloseHandle(Process.hProcess);
        }
        DestroyWindow(OwnWindow);
    }
    Queue.RunPending();
    std::printf("  %d notifications\n", Matches);
    CloseHandle(Notified);
    std::printf("%s\n", Failed ? "FAIL" : "PASS");
    return Failed ? 1 : 0;
}
