#include "common/SingleInstance.h"

#include "common/ThreadName.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

// The lock file says who runs; the socket beside it is how a later start reaches the running copy. The
// lock, unlike the socket, goes away by itself with a copy that crashed.

namespace {

// The user's private runtime folder, or one of our own in /tmp when there is none; empty when neither is
// safe to use.
std::string RuntimeFolder() {
    const char* Runtime = std::getenv("XDG_RUNTIME_DIR");
    if (Runtime && Runtime[0] == '/')
        return Runtime;
    const std::string Folder = "/tmp/nudgekit-" + std::to_string(getuid());
    mkdir(Folder.c_str(), 0700);
    // Someone else could have made it first, to catch our socket.
    struct stat Status {};
    if (lstat(Folder.c_str(), &Status) != 0 || !S_ISDIR(Status.st_mode) || Status.st_uid != getuid() ||
        (Status.st_mode & 077) != 0)
        return {};
    return Folder;
}

bool SocketAddress(const std::string& Path, sockaddr_un& Address) {
    Address = {};
    Address.sun_family = AF_UNIX;
    if (Path.size() >= sizeof Address.sun_path)
        return false;
    std::memcpy(Address.sun_path, Path.c_str(), Path.size() + 1);
    return true;
}

// Asks the copy that holds the lock to come forward. It may have taken the lock a moment ago and not be
// listening yet, so this tries for a while.
void Knock(const std::string& SocketPath) {
    sockaddr_un Address{};
    if (!SocketAddress(SocketPath, Address))
        return;
    for (int Attempt = 0; Attempt < 50; ++Attempt) {
        const int Socket = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (Socket < 0)
            return;
        if (connect(Socket, reinterpret_cast<const sockaddr*>(&Address), sizeof Address) == 0) {
            const char Message[] = "Show\n";
            [[maybe_unused]] const auto Written = send(Socket, Message, sizeof Message - 1, MSG_NOSIGNAL);
            close(Socket);
            return;
        }
        close(Socket);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

} // namespace

struct TSingleInstance::TListener {
    int LockFile = -1;
    int Listening = -1;
    // Written to when the listener is to stop: poll wakes up for it.
    int StopPipe[2] = {-1, -1};
    std::string SocketPath;
    std::thread Thread;

    ~TListener() {
        if (Thread.joinable()) {
            const char Stop = 0;
            [[maybe_unused]] const auto Written = write(StopPipe[1], &Stop, 1);
            Thread.join();
        }
        for (int Descriptor : {Listening, StopPipe[0], StopPipe[1]})
            if (Descriptor >= 0)
                close(Descriptor);
        // Still under the lock, so no later copy's socket is removed.
        if (Listening >= 0)
            unlink(SocketPath.c_str());
        if (LockFile >= 0)
            close(LockFile);
    }

    void Run(TSingleInstance& Owner) {
        SetCurrentThreadName("nk-instance");
        for (;;) {
            pollfd Waits[2] = {{Listening, POLLIN, 0}, {StopPipe[0], POLLIN, 0}};
            if (poll(Waits, 2, -1) < 0) {
                if (errno == EINTR)
                    continue;
                return;
            }
            if (Waits[1].revents != 0)
                return;
            const int Connection = accept4(Listening, nullptr, nullptr, SOCK_CLOEXEC);
            if (Connection < 0)
                continue;
            close(Connection);
            try {
                Owner.Knocked();
            } catch (...) {
                // Nothing leaves the thread; a lost knock only leaves the window where it was.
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
    std::unique_ptr<TSingleInstance> Instance(new TSingleInstance);
    const std::string Folder = RuntimeFolder();
    if (Folder.empty())
        return Instance;
    const std::string Base = Folder + "/" + InstanceName(Key);
    auto Listener = std::make_unique<TListener>();
    Listener->SocketPath = Base + ".socket";
    Listener->LockFile = open((Base + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (Listener->LockFile < 0)
        return Instance;
    if (flock(Listener->LockFile, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK)
            return Instance;
        Knock(Listener->SocketPath);
        return nullptr;
    }

    // A copy that crashed left its socket behind.
    unlink(Listener->SocketPath.c_str());
    sockaddr_un Address{};
    if (!SocketAddress(Listener->SocketPath, Address) || pipe2(Listener->StopPipe, O_CLOEXEC) != 0)
        return Instance;
    Listener->Listening = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (Listener->Listening < 0 ||
        bind(Listener->Listening, reinterpret_cast<const sockaddr*>(&Address), sizeof Address) != 0 ||
        listen(Listener->Listening, 4) != 0) {
        // The lock is still ours: a later start finds it taken, knocks in vain and ends. Better than two
        // copies watching.
        Instance->Listener = std::move(Listener);
        return Instance;
    }
    Listener->Thread = std::thread([&Owner = *Instance, Raw = Listener.get()] { Raw->Run(Owner); });
    Instance->Listener = std::move(Listener);
    return Instance;
}
