// Another program whose windows change their titles, for WinEventTitleSourceWineTest.exe. Wine raises no
// name-change event by itself, so each change is followed by NotifyWinEvent, as an application's
// accessibility layer would. After each change, a sentinel window takes the text too: its notification comes
// after the one of the change, so counting notifications (through the test's semaphore) up to the sentinel's
// tells what the change gave, and the change has been handled before the next one is made.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

const std::wstring Text = L"Blocked by Cold Turkey";

HANDLE Notified = nullptr;

void SetTitle(HWND Window, const std::wstring& Title, LONG ObjectId = OBJID_WINDOW) {
    SetWindowTextW(Window, Title.c_str());
    NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, Window, ObjectId, CHILDID_SELF);
}

// Takes Count notifications, each within a generous time.
bool TakeNotifications(int Count) {
    for (int Index = 0; Index < Count; ++Index)
        if (WaitForSingleObject(Notified, 20000) != WAIT_OBJECT_0)
            return false;
    return true;
}

HWND CreateTopLevel() {
    return CreateWindowExW(0, L"STATIC", L"neutral", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
}

} // namespace

int main() {
    Notified = OpenSemaphoreW(SYNCHRONIZE | SEMAPHORE_MODIFY_STATE, FALSE, L"NudgekitWatcherTestNotified");
    if (Notified == nullptr) {
        std::printf("  failed: the test's semaphore is not there\n");
        return 1;
    }
    const HWND First = CreateTopLevel();
    const HWND Second = CreateTopLevel();
    const HWND Child = CreateWindowExW(0, L"STATIC", L"neutral", WS_CHILD | WS_VISIBLE, 0, 0, 50, 20, First,
                                       nullptr, GetModuleHandleW(nullptr), nullptr);
    const HWND Sentinels[2] = {CreateTopLevel(), CreateTopLevel()};

    struct TStep {
        const char* Name;
        HWND Window;
        std::wstring Title;
        LONG ObjectId;
        int Expected;
    };
    const std::vector<TStep> Steps = {
        {"title comes to contain the text", First, L"a " + Text, OBJID_WINDOW, 1},
        {"title keeps the text", First, L"b " + Text, OBJID_WINDOW, 0},
        {"title loses the text", First, L"other", OBJID_WINDOW, 0},
        {"re-armed window shows the text again", First, Text, OBJID_WINDOW, 1},
        {"other letter case re-arms", First, L"blocked by cold turkey", OBJID_WINDOW, 0},
        {"text ends at code unit 512", First, std::wstring(490, L'a') + Text, OBJID_WINDOW, 1},
        {"text ends at code unit 513", First, std::wstring(491, L'a') + Text, OBJID_WINDOW, 0},
        {"child window", Child, Text, OBJID_WINDOW, 0},
        {"object inside the window", First, L"c " + Text, OBJID_CLIENT, 0},
        {"second top-level window", Second, Text, OBJID_WINDOW, 1},
    };

    // The watcher's first notification: the sentinels must be known to it.
    for (HWND Sentinel : Sentinels) {
        SetTitle(Sentinel, L"sentinel " + Text);
        if (!TakeNotifications(1)) {
            std::printf("  failed: a sentinel window's title change was not reported\n");
            return 1;
        }
        SetTitle(Sentinel, L"neutral");
    }
    if (WaitForSingleObject(Notified, 200) == WAIT_OBJECT_0) {
        std::printf("  failed: a change of the test's own window was reported\n");
        return 1;
    }

    bool Failed = false;
    int Turn = 0;
    for (const TStep& Step : Steps) {
        SetTitle(Step.Window, Step.Title, Step.ObjectId);
        const HWND Sentinel = Sentinels[Turn];
        Turn = 1 - Turn;
        SetTitle(Sentinel, L"sentinel " + Text);
        const bool Got = TakeNotifications(Step.Expected + 1);
        SetTitle(Sentinel, L"neutral");
        // An extra notification would still be waiting.
        const bool Extra = WaitForSingleObject(Notified, 200) == WAIT_OBJECT_0;
        std::printf("  %-40s %s\n", Step.Name, Got && !Extra ? "ok" : (Got ? "too many" : "missing"));
        Failed = Failed || !Got || Extra;
    }
    return Failed ? 1 : 0;
}
