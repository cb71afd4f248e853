// Another program, for the watching test: a top-level window whose title turns from "neutral" to the text
// given on the command line, again and again, until the event named on the command line is set.
//
// Usage: TitleShower.exe TITLE STOP_EVENT_NAME
//
// Wine raises no name-change event by itself, so each change is followed by NotifyWinEvent, as an
// application's accessibility layer would.
#include <windows.h>

namespace {

void SetTitle(HWND Window, const wchar_t* Title) {
    SetWindowTextW(Window, Title);
    NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, Window, OBJID_WINDOW, CHILDID_SELF);
}

} // namespace

int wmain(int Argc, wchar_t** Argv) {
    if (Argc != 3)
        return 2;
    const HANDLE Stop = OpenEventW(SYNCHRONIZE, FALSE, Argv[2]);
    if (!Stop)
        return 3;
    const HWND Window = CreateWindowExW(0, L"STATIC", L"neutral", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200,
                                        nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!Window)
        return 4;
    ShowWindow(Window, SW_SHOWNOACTIVATE);
    // The watcher starts listening a moment after watching starts, and cannot be asked when: show the text
    // until the test has seen the match.
    // A generous pause between the shows, so that one match is seen before the text shows again.
    for (int Attempt = 0; Attempt < 20; ++Attempt) {
        SetTitle(Window, L"neutral");
        SetTitle(Window, Argv[1]);
        if (WaitForSingleObject(Stop, 3000) == WAIT_OBJECT_0)
            return 0;
    }
    return 1;
}
