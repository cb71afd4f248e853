#include "watch/TitleEventSource.h"

#include <windows.h>

#include <atomic>
#include <exception>
#include <string>

// Windows: a WinEvent hook for name changes, run out of context, so that the system calls it on this thread
// while it waits in GetMessageA.

struct TTitleEventSource::TImpl {
    std::atomic<bool> Terminated{false};
    std::atomic<DWORD> ThreadId{0};

    // Valid while Run is on the stack, on the watcher thread only.
    TTitleMatcher* Matcher = nullptr;
    const std::function<void()>* OnNewMatch = nullptr;
    DWORD OwnProcessId = 0;
    std::exception_ptr Failure;

    void CheckWindow(HWND Window);
};

namespace {

// The hook callback carries no user data; it finds its watcher through the thread it runs on.
thread_local TTitleEventSource::TImpl* CurrentWatcher = nullptr;

void CALLBACK WinEventProc(HWINEVENTHOOK, DWORD Event, HWND Window, LONG ObjectId, LONG ChildId, DWORD,
                           DWORD) {
    // Only the window itself, not a control, caption part or list item inside it.
    if (ObjectId != OBJID_WINDOW || ChildId != CHILDID_SELF || CurrentWatcher == nullptr)
        return;
    try {
        // A closed window no longer shows the text, and Windows may give its handle to the next one.
        if (Event == EVENT_OBJECT_DESTROY)
            CurrentWatcher->Matcher->WindowDestroyed(reinterpret_cast<std::uintptr_t>(Window));
        else
            CurrentWatcher->CheckWindow(Window);
    } catch (...) {
        // Nothing may unwind into the system's caller; Run rethrows it once the loop has ended.
        if (!CurrentWatcher->Failure)
            CurrentWatcher->Failure = std::current_exception();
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

void TTitleEventSource::TImpl::CheckWindow(HWND Window) {
    // Wine delivers our own events despite WINEVENT_SKIPOWNPROCESS.
    DWORD ProcessId = 0;
    GetWindowThreadProcessId(Window, &ProcessId);
    if (ProcessId == OwnProcessId)
        return;
    const bool IsTopLevel = GetAncestor(Window, GA_ROOT) == Window;
    if (!IsTopLevel) {
        Matcher->TitleChanged(reinterpret_cast<std::uintptr_t>(Window), false, {});
        return;
    }
    wchar_t Buffer[TTitleMatcher::MaxTitleLength + 1];
    const int Length = GetWindowTextW(Window, Buffer, static_cast<int>(std::size(Buffer)));
    static_assert(sizeof(wchar_t) == sizeof(char16_t));
    const std::u16string_view Title(reinterpret_cast<const char16_t*>(Buffer), Length > 0 ? Length : 0);
    if (Matcher->TitleChanged(reinterpret_cast<std::uintptr_t>(Window), true, Title))
        (*OnNewMatch)();
}

TTitleEventSource::TTitleEventSource() : Impl(std::make_unique<TImpl>()) {}

TTitleEventSource::~TTitleEventSource() = default;

void TTitleEventSource::Run(TTitleMatcher& Matcher, const std::function<void()>& OnNewMatch,
                            const std::function<void(const std::string&)>& OnListening) {
    Impl->Matcher = &Matcher;
    Impl->OnNewMatch = &OnNewMatch;
    Impl->OwnProcessId = GetCurrentProcessId();
    CurrentWatcher = Impl.get();
    struct TResetCurrent {
        ~TResetCurrent() { CurrentWatcher = nullptr; }
    } ResetCurrent;

    Impl->ThreadId.store(GetCurrentThreadId());
    // From here on the thread has a message queue, so a WM_QUIT posted by RequestStop is not lost; a stop
    // requested before is seen through the flag instead.
    MSG Message;
    PeekMessageA(&Message, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
    if (Impl->Terminated.load())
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
    OnListening({});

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
    if (Impl->Failure)
        std::rethrow_exception(Impl->Failure);
}

void TTitleEventSource::RequestStop() noexcept {
    Impl->Terminated.store(true);
    if (const DWORD ThreadId = Impl->ThreadId.load(); ThreadId != 0)
        PostThreadMessageA(ThreadId, WM_QUIT, 0, 0);
}
