#include "common/SingleInstance.h"

#include "common/ThreadName.h"

#include <thread>

#include <windows.h>

// The named mutex says who runs; the named pipe is how a later start reaches the running copy. Both live
// in the user's session: "Local\" for the mutex, the session's id in the pipe's name. The mutex, unlike a
// file, goes away by itself with a copy that crashed.

namespace {

std::wstring Wide(const std::string& Text) {
    return std::wstring(Text.begin(), Text.end()); // the instance name is ASCII
}

std::wstring PipeName(const std::string& Name) {
    DWORD Session = 0;
    ProcessIdToSessionId(GetCurrentProcessId(), &Session);
    return L"\\\\.\\pipe\\" + Wide(Name) + L"-" + std::to_wstring(Session);
}

// Asks the copy that holds the mutex to come forward. It may have made the mutex a moment ago and not be
// listening yet, so this tries for a while.
void Knock(const std::wstring& Pipe) {
    for (int Attempt = 0; Attempt < 50; ++Attempt) {
        const HANDLE File = CreateFileW(Pipe.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        if (File != INVALID_HANDLE_VALUE) {
            const char Message[] = "Show\n";
            DWORD Written = 0;
            WriteFile(File, Message, sizeof Message - 1, &Written, nullptr);
            CloseHandle(File);
            return;
        }
        if (GetLastError() == ERROR_PIPE_BUSY)
            WaitNamedPipeW(Pipe.c_str(), 100);
        else
            Sleep(100);
    }
}

} // namespace

struct TSingleInstance::TListener {
    HANDLE Mutex = nullptr;
    HANDLE StopEvent = nullptr;
    std::wstring Pipe;
    std::thread Thread;

    ~TListener() {
        if (Thread.joinable()) {
            SetEvent(StopEvent);
            Thread.join();
        }
        if (StopEvent)
            CloseHandle(StopEvent);
        if (Mutex)
            CloseHandle(Mutex);
    }

    void Run(TSingleInstance& Owner) {
        SetCurrentThreadName("nk-instance");
        const HANDLE Connected = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        if (!Connected)
            return;
        bool First = true;
        for (bool Stopping = false; !Stopping;) {
            const HANDLE Server = CreateNamedPipeW(
                Pipe.c_str(),
                PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED | (First ? FILE_FLAG_FIRST_PIPE_INSTANCE : 0),
                PIPE_TYPE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, 0, 64, 0, nullptr);
            First = false;
            if (Server == INVALID_HANDLE_VALUE)
                break;
            OVERLAPPED Overlapped{};
            Overlapped.hEvent = Connected;
            ResetEvent(Connected);
            bool Knocked = false;
            if (ConnectNamedPipe(Server, &Overlapped)) {
                Knocked = true;
            } else if (const DWORD Error = GetLastError(); Error == ERROR_PIPE_CONNECTED) {
                Knocked = true;
            } else if (Error == ERROR_IO_PENDING) {
                const HANDLE Waits[] = {Connected, StopEvent};
                if (WaitForMultipleObjects(2, Waits, FALSE, INFINITE) == WAIT_OBJECT_0) {
                    DWORD Ignored = 0;
                    Knocked = GetOverlappedResult(Server, &Overlapped, &Ignored, FALSE) != 0;
                } else {
                    Stopping = true;
                    CancelIo(Server);
                    DWORD Ignored = 0;
                    GetOverlappedResult(Server, &Overlapped, &Ignored, TRUE);
                }
            }
            if (Knocked) {
                DisconnectNamedPipe(Server);
                try {
                    Owner.Knocked();
                } catch (...) {
                    // Nothing leaves the thread; a lost knock only leaves the window where it was.
                }
            }
            CloseHandle(Server);
            if (!Knocked && !Stopping)
                Sleep(100); // a pipe that fails at once must not spin
        }
        CloseHandle(Connected);
    }
};

TSingleInstance::TSingleInstance() = default;

TSingleInstance::~TSingleInstance() {
    // The thread goes before the handler it calls.
    Listener.reset();
}

std::unique_ptr<TSingleInstance> TSingleInstance::Claim(std::string_view Key) {
    std::unique_ptr<TSingleInstance> Instance(new TSingleInstance);
    const std::string Name = InstanceName(Key);
    auto Listener = std::make_unique<TListener>();
    Listener->Pipe = PipeName(Name);
    Listener->Mutex = CreateMutexW(nullptr, FALSE, (L"Local\\" + Wide(Name)).c_str());
    if (!Listener->Mutex)
        return Instance;
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        Knock(Listener->Pipe);
        return nullptr;
    }
    Listener->StopEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!Listener->StopEvent) {
        Instance->Listener = std::move(Listener);
        return Instance;
    }
    Listener->Thread = std::thread([&Owner = *Instance, Raw = Listener.get()] { Raw->Run(Owner); });
    Instance->Listener = std::move(Listener);
    return Instance;
}
