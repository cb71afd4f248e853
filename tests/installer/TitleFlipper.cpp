// Another program, for the installed program to watch: a top-level window whose title turns from "neutral"
// to the text given on the command line every two seconds, for as many seconds as given.
//
// Usage: TitleFlipper.exe TITLE SECONDS
//
// Wine raises no name-change event by itself, so each change is followed by NotifyWinEvent, as an
// application's accessibility layer would.
#include <windows.h>

#include <cwchar>

namespace {

void SetTitle(HWND Window, const wchar_t* Title) {
    SetWindowTextW(Window, Title);
    NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, Window, OBJID_WINDOW, CHILDID_SELF);
}

} // namespace

int wmain(int Argc, wchar_t** Argv) {
    if (Argc != 3)
        return 2;
    const long Seconds = std::wcstol(Argv[2], nullptr, 10);
    const HWND Window = CreateWindowExW(0, L"STATIC", L"neutral", WS_OVERLAPPEDWINDOW, 600, 0, 300, 200,
                                        nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!Window)
        return 4;
    ShowWindow(Window, SW_SHOWNOACTIVATE);
    for (long Shown = 0; Shown < Seconds / 2; ++Shown) {
        SetTitle(Window, L"neutral");
        Sleep(1000);
        SetTitle(Window, Argv[1]);
        Sleep(1000);
    }
    return 0;
}
