#include "platform/win32/WinEventTitleSource.h"

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <exception>
#include <iterator>
#include <string>

// A WinEvent hook for name changes, run out of context, so that the system calls it on this thread while it
// waits in GetMessageA.

struct TWinEventTitleSource::TState {
    std::atomic<bool> Terminated{false};
    std::atomic<DWORD> ThreadId{0};

    // Valid while Run is on the stack, on its thread only.
    ITitleSink* Sink = nullptr;
    DWORD OwnProcessId = 0;
    std::exception_ptr Failure;

    void CheckWindow(HWND Window);
};

namespace {

// A title is looked at through its first 512 UTF-16 code units; the rest is not read.
constexpr int TitleReadLength = 512;

// The hook callback carries no user data; it finds its source through the thread it runs on.
thread_local TWinEventTitleSource::TState* CurrentSource = nullptr;

std::uint64_t WindowHandle(HWND Window) {
    return reinterpret_cast<std::uintptr_t>(Window);
}

void CALLBACK WinEventProc(HWINEVENTHOOK, DWORD Event, HWND Window, LONG ObjectId, LONG ChildId, DWORD,
                           DWORD) {
    // Only the window itself, not a control, caption part or list item inside it.
    if (ObjectId != OBJID_WINDOW || ChildId != CHILDID_SELF || CurrentSource == nullptr)
        return;
    try {
        // Windows may give a closed window's handle to the next one.
        if (Event == EVENT_OBJECT_DESTROY)
            CurrentSource->Sink->WindowGone(WindowHandle(Window));
        else
            CurrentSource->CheckWindow(Window);
    } catch (...) {
        // Nothing may unwind into the system's caller; Run rethrows it once the loop has ended.
        if (!CurrentSource->Failure)
            CurrentSource->Failure = std::current_exception();
        PostQuitMessage(0);
    }
}

class THook {
public:
    explicit THook(HWINEVENTHOOK Handle) : Handle(Handle) {}
    ~THook() { UnhookWinEvent(Handle); }
    THook(const THook&) = delete;
    THook& operator=(const THook&) = delete;

private:
    HWINEVENTHOOK Handle;
};

} // namespace

void TWinEventTitleSource::TState::CheckWindow(HWND Window) {
    // Wine delivers our own events despite WINEVENT_SKIPOWNPROCESS.
    DWORD ProcessId = 0;
    GetWindowThreadProcessId(Window, &ProcessId);
    if (ProcessId == OwnProcessId || GetAncestor(Window, GA_ROOT) != Window)
        return;
    wchar_t Buffer[TitleReadLength + 1];
    const int Length = GetWindowTextW(Window, Buffer, static_cast<int>(std::size(Buffer)));
    static_assert(sizeof(wchar_t) == sizeof(char16_t));
    Sink->TitleChanged(WindowHandle(Window), std::u16string_view(reinterpret_cast<const char16_t*>(Buffer),
                                                                 Length > 0 ? Length : 0));
}

TWinEventTitleSource::TWinEventTitleSource() : State(std::make_unique<TState>()) {}

TWinEventTitleSource::~TWinEventTitleSource() = default;

void TWinEventTitleSource::Run(ITitleSink& Sink, const std::function<void()>& OnListening) {
    State->Sink = &Sink;
    State->OwnProcessId = GetCurrentProcessId();
    CurrentSource = State.get();
    struct TResetCurrent {
        ~TResetCurrent() { CurrentSource = nullptr; }
    } ResetCurrent;

    State->ThreadId.store(GetCurrentThreadId());
    // From here on the thread has a message queue, so a WM_QUIT posted by RequestStop is not lost; a stop
    // requested before is seen through the flag instead.
    MSG Message;
    PeekMessageA(&Message, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
    if (State->Terminated.load())
        return;

    const HWINEVENTHOOK Handle =
        SetWinEventHook(EVENT_OBJECT_NAMECHANGE, EVENT_OBJECT_NAMECHANGE, nullptr, WinEventProc, 0, 0,
                        WINEVENT_OUTOFCONTEXT | WINEVENT_SKIPOWNPROCESS);
    if (Handle == nullptr)
        throw ETitleWatchUnavailable(
            "Can't watch window titles: Windows refused the window event hook (error " +
            std::to_string(GetLastError()) + "). Restart Nudgekit, then start watching again.");
    THook Hook(Handle);
    const HWINEVENTHOOK DestroyHandle =
        SetWinEventHook(EVENT_OBJECT_DESTROY, EVENT_OBJECT_DESTROY, nullptr, WinEventProc, 0, 0,
                        WINEVENT_OUTOFCONTEXT | WINEVENT_SKIPOWNPROCESS);
    if (DestroyHandle == nullptr)
        throw ETitleWatchUnavailable(
            "Can't watch window titles: Windows refused the window event hook (error " +
            std::to_string(GetLastError()) + "). Restart Nudgekit, then start watching again.");
    THook DestroyHook(DestroyHandle);
    OnListening();

    for (;;) {
        const BOOL Got = GetMessageA(&Message, nullptr, 0, 0);
        if (Got == 0)
            break;
        if (Got == -1)
            throw ETitleWatchUnavailable(
                "Stopped watching window titles: reading window messages failed (error " +
                std::to_string(GetLastError()) + "). Start watching again.");
        DispatchMessageA(&Message);
    }
    if (State->Failure)
        std::rethrow_exception(State->Failure);
}

void TWinEventTitleSource::RequestStop() noexcept {
    State->Terminated.store(true);
    if (const DWORD ThreadId = State->ThreadId.load(); ThreadId != 0)
        PostThreadMessageA(ThreadId, WM_QUIT, 0, 0);
}
