#include "platform/SingleInstance.h"

#include "platform/ThreadName.h"

#include <algorithm>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include <windows.h>

#include <sddl.h>

// The named mutex says who runs; the named pipe is how a later start reaches the running copy. Both live
// in the user's session ("Local\" for the mutex, the session's id in the pipe's name) and are open to the
// user's own account alone. The mutex, unlike a file, goes away by itself with a copy that crashed.

namespace {

using namespace std::chrono_literals;

constexpr char AnswerText[] = "Shown\n";

std::wstring Wide(const std::string& Text) {
    return std::wstring(Text.begin(), Text.end()); // the instance name is ASCII
}

std::wstring PipeName(const std::string& Name) {
    DWORD Session = 0;
    ProcessIdToSessionId(GetCurrentProcessId(), &Session);
    return L"\\\\.\\pipe\\" + Wide(Name) + L"-" + std::to_wstring(Session);
}

std::string SystemReason(DWORD Error) {
    char* Text = nullptr;
    const DWORD Length = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                            FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, Error, 0, reinterpret_cast<char*>(&Text), 0, nullptr);
    std::string Reason = Length ? std::string(Text, Length) : "Error " + std::to_string(Error);
    LocalFree(Text);
    while (!Reason.empty() &&
           (Reason.back() == '\n' || Reason.back() == '\r' || Reason.back() == ' ' || Reason.back() == '.'))
        Reason.pop_back();
    return Reason;
}

[[noreturn]] void Fail(const std::string& What, DWORD Error) {
    throw std::runtime_error("Nudgekit cannot make sure that it runs only once: " + What + ": " +
                             SystemReason(Error) + ".");
}

class THandle {
public:
    explicit THandle(HANDLE Handle = nullptr) : Handle(Handle == INVALID_HANDLE_VALUE ? nullptr : Handle) {}
    ~THandle() {
        if (Handle)
            CloseHandle(Handle);
    }
    THandle(const THandle&) = delete;
    THandle& operator=(const THandle&) = delete;
    THandle(THandle&& Other) noexcept : Handle(std::exchange(Other.Handle, nullptr)) {}
    THandle& operator=(THandle&& Other) noexcept {
        std::swap(Handle, Other.Handle);
        return *this;
    }
    HANDLE Get() const { return Handle; }

private:
    HANDLE Handle;
};

// The user account a process runs as, as its token tells it; empty when it cannot be read.
std::vector<BYTE> ProcessUser(HANDLE Process) {
    HANDLE Token = nullptr;
    if (!OpenProcessToken(Process, TOKEN_QUERY, &Token))
        return {};
    const THandle TokenHandle(Token);
    DWORD Size = 0;
    GetTokenInformation(Token, TokenUser, nullptr, 0, &Size);
    std::vector<BYTE> Buffer(Size);
    if (Size == 0 || !GetTokenInformation(Token, TokenUser, Buffer.data(), Size, &Size))
        return {};
    const PSID Sid = reinterpret_cast<TOKEN_USER*>(Buffer.data())->User.Sid;
    const BYTE* Bytes = static_cast<const BYTE*>(Sid);
    return std::vector<BYTE>(Bytes, Bytes + GetLengthSid(Sid));
}

// A security descriptor that lets in the user's own account and nobody else, for the mutex and the pipe.
class TPrivateSecurity {
public:
    TPrivateSecurity() {
        const std::vector<BYTE> User = ProcessUser(GetCurrentProcess());
        wchar_t* SidText = nullptr;
        if (User.empty() || !ConvertSidToStringSidW(const_cast<BYTE*>(User.data()), &SidText))
            Fail("unable to read this user's account", GetLastError());
        // Protected, so nothing is inherited; one entry: full access for the user.
        const std::wstring Text = L"D:P(A;;GA;;;" + std::wstring(SidText) + L")";
        LocalFree(SidText);
        if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(Text.c_str(), SDDL_REVISION_1, &Descriptor,
                                                                  nullptr))
            Fail("unable to describe who may use its pipe", GetLastError());
        Attributes.nLength = sizeof Attributes;
        Attributes.lpSecurityDescriptor = Descriptor;
        Attributes.bInheritHandle = FALSE;
        OwnUser = User;
    }
    ~TPrivateSecurity() { LocalFree(Descriptor); }
    TPrivateSecurity(const TPrivateSecurity&) = delete;
    TPrivateSecurity& operator=(const TPrivateSecurity&) = delete;

    SECURITY_ATTRIBUTES* Get() { return &Attributes; }
    const std::vector<BYTE>& User() const { return OwnUser; }

private:
    PSECURITY_DESCRIPTOR Descriptor = nullptr;
    SECURITY_ATTRIBUTES Attributes{};
    std::vector<BYTE> OwnUser;
};

HANDLE CreatePipeInstance(const std::wstring& Pipe, TPrivateSecurity& Security, bool First) {
    return CreateNamedPipeW(Pipe.c_str(),
                            PIPE_ACCESS_OUTBOUND | FILE_FLAG_OVERLAPPED |
                                (First ? FILE_FLAG_FIRST_PIPE_INSTANCE : 0),
                            PIPE_TYPE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, PIPE_UNLIMITED_INSTANCES,
                            64, 0, 0, Security.Get());
}

// Waits up to Limit for Overlapped's operation on File; cancels it when it does not end in time.
bool Finish(HANDLE File, OVERLAPPED& Overlapped, std::chrono::milliseconds Limit, DWORD& Transferred) {
    if (WaitForSingleObject(Overlapped.hEvent, static_cast<DWORD>(std::max<long long>(Limit.count(), 0))) !=
        WAIT_OBJECT_0)
        CancelIo(File);
    return GetOverlappedResult(File, &Overlapped, &Transferred, TRUE) != 0;
}

// Asks the copy that holds the mutex to come forward: true once it answered, false when it could not be
// reached (it may have made the mutex a moment ago and not listen yet, or be ending) or did not answer by
// Deadline. Raises when the pipe is served by another account's program.
bool Knock(const std::wstring& Pipe, const std::vector<BYTE>& OwnUser,
           std::chrono::steady_clock::time_point Deadline) {
    // Identification only: whoever serves the pipe may learn who knocks, but never act as this user.
    const THandle File(CreateFileW(Pipe.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                   FILE_FLAG_OVERLAPPED | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION,
                                   nullptr));
    if (!File.Get()) {
        if (GetLastError() == ERROR_PIPE_BUSY)
            WaitNamedPipeW(Pipe.c_str(), 100);
        return false;
    }
    ULONG ServerId = 0;
    if (!GetNamedPipeServerProcessId(File.Get(), &ServerId))
        return false;
    const THandle Server(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, ServerId));
    if (!Server.Get() || ProcessUser(Server.Get()) != OwnUser)
        throw std::runtime_error("Nudgekit cannot make sure that it runs only once: a program of another "
                                 "user answers in its place. Sign out and in again, then start Nudgekit.");

    const THandle Event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!Event.Get())
        return false;
    std::string Received;
    while (Received.size() < sizeof AnswerText - 1) {
        char Buffer[16];
        OVERLAPPED Overlapped{};
        Overlapped.hEvent = Event.Get();
        DWORD Read = 0;
        if (!ReadFile(File.Get(), Buffer, sizeof Buffer, &Read, &Overlapped) &&
            GetLastError() != ERROR_IO_PENDING)
            return false;
        const auto Left =
            std::chrono::ceil<std::chrono::milliseconds>(Deadline - std::chrono::steady_clock::now());
        if (!Finish(File.Get(), Overlapped, Left, Read) || Read == 0)
            return false;
        Received.append(Buffer, Read);
    }
    return Received.starts_with(AnswerText);
}

// One later start's pipe instance, open until it is answered or the answer is dropped.
struct TConnection {
    THandle Pipe;
    void Answer() const {
        const THandle Event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        if (!Event.Get())
            return;
        OVERLAPPED Overlapped{};
        Overlapped.hEvent = Event.Get();
        DWORD Written = 0;
        if (WriteFile(Pipe.Get(), AnswerText, sizeof AnswerText - 1, &Written, &Overlapped) ||
            GetLastError() == ERROR_IO_PENDING)
            Finish(Pipe.Get(), Overlapped, 1000ms, Written);
        FlushFileBuffers(Pipe.Get());
    }
};

} // namespace

struct TSingleInstance::TListener {
    TPrivateSecurity Security;
    THandle Mutex;
    THandle StopEvent;
    std::wstring Pipe;
    // The instance a later start connects to next: there is always one, so nobody else can take the name.
    THandle Listening;
    std::thread Thread;

    ~TListener() {
        if (Thread.joinable()) {
            SetEvent(StopEvent.Get());
            Thread.join();
        }
    }

    void Run(TSingleInstance& Owner) {
        SetCurrentThreadName("nk-instance");
        const THandle Connected(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        if (!Connected.Get())
            return;
        for (;;) {
            OVERLAPPED Overlapped{};
            Overlapped.hEvent = Connected.Get();
            ResetEvent(Connected.Get());
            bool Knocked = false;
            if (ConnectNamedPipe(Listening.Get(), &Overlapped)) {
                Knocked = true;
            } else if (const DWORD Error = GetLastError(); Error == ERROR_PIPE_CONNECTED) {
                Knocked = true;
            } else if (Error == ERROR_IO_PENDING) {
                const HANDLE Waits[] = {Connected.Get(), StopEvent.Get()};
                DWORD Ignored = 0;
                if (WaitForMultipleObjects(2, Waits, FALSE, INFINITE) != WAIT_OBJECT_0) {
                    CancelIo(Listening.Get());
                    GetOverlappedResult(Listening.Get(), &Overlapped, &Ignored, TRUE);
                    return;
                }
                Knocked = GetOverlappedResult(Listening.Get(), &Overlapped, &Ignored, FALSE) != 0;
            }
            if (!Knocked) {
                // A client that went away before it was seen: the instance is made ready again.
                DisconnectNamedPipe(Listening.Get());
                if (WaitForSingleObject(StopEvent.Get(), 100) == WAIT_OBJECT_0)
                    return;
                continue;
            }
            // The next instance listens before this one is served.
            THandle Next(CreatePipeInstance(Pipe, Security, false));
            while (!Next.Get()) {
                if (WaitForSingleObject(StopEvent.Get(), 100) == WAIT_OBJECT_0)
                    return;
                Next = THandle(CreatePipeInstance(Pipe, Security, false));
            }
            auto Connection = std::make_shared<TConnection>();
            Connection->Pipe = std::move(Listening);
            Listening = std::move(Next);
            try {
                Owner.Knocked([Connection] { Connection->Answer(); });
            } catch (...) {
                // Nothing leaves the thread; the later start knocks again.
            }
        }
    }
};

TSingleInstance::TSingleInstance() = default;

TSingleInstance::~TSingleInstance() {
    // The thread goes before the handler it calls.
    Listener.reset();
}

std::unique_ptr<TSingleInstance> TSingleInstance::Claim(std::string_view Key) {
    return Claim(Key, {});
}

// The mutex and the pipe belong to the session, which is on this computer alone: Host changes nothing.
std::unique_ptr<TSingleInstance> TSingleInstance::Claim(std::string_view Key, std::string_view) {
    std::unique_ptr<TSingleInstance> Instance(new TSingleInstance);
    const std::string Name = InstanceName(Key);
    auto Listener = std::make_unique<TListener>();
    Listener->Pipe = PipeName(Name);
    const std::wstring MutexName = L"Local\\" + Wide(Name);

    const auto Deadline = std::chrono::steady_clock::now() + AnswerDeadline;
    for (;;) {
        Listener->Mutex = THandle(CreateMutexW(Listener->Security.Get(), FALSE, MutexName.c_str()));
        if (!Listener->Mutex.Get())
            Fail("unable to create the mutex \"" + Name + "\"", GetLastError());
        if (GetLastError() != ERROR_ALREADY_EXISTS)
            break;
        // Only the running copy may keep the mutex alive while it is asked.
        Listener->Mutex = THandle();
        if (Knock(Listener->Pipe, Listener->Security.User(), Deadline))
            return nullptr;
        if (std::chrono::steady_clock::now() >= Deadline)
            throw std::runtime_error(NotRespondingMessage());
        Sleep(100);
    }

    Listener->Listening = THandle(CreatePipeInstance(Listener->Pipe, Listener->Security, true));
    if (!Listener->Listening.Get()) {
        // Another account took the name first. The mutex still keeps a second copy from starting (it then
        // meets that account's pipe and says so); only bringing this one forward cannot work.
        Instance->ProblemText = "A later start of Nudgekit cannot bring this one forward: its pipe \"" +
                                Name +
                                "\" is taken by a program of another user. A second copy is still kept "
                                "from starting. Sign out and in again to free the pipe.";
        Instance->Listener = std::move(Listener);
        return Instance;
    }
    Listener->StopEvent = THandle(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!Listener->StopEvent.Get())
        Fail("unable to listen for later starts", GetLastError());
    Listener->Thread = std::thread([&Owner = *Instance, Raw = Listener.get()] { Raw->Run(Owner); });
    Instance->Listener = std::move(Listener);
    return Instance;
}
