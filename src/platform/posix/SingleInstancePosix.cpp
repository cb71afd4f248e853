#include "platform/SingleInstance.h"

#include "platform/ThreadName.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

// The lock file in the data folder says who runs; the socket beside it is how a later start reaches the
// running copy. The lock, unlike the socket, goes away by itself with a copy that crashed. The data folder
// is the user's own and closed to others, so nobody else can take the lock or listen in our place.

namespace {

using namespace std::chrono_literals;

constexpr char AnswerText[] = "Shown\n";

[[noreturn]] void Fail(const std::string& What, int Error) {
    throw std::runtime_error("Nudgekit cannot make sure that it runs only once: " + What + ": " +
                             std::generic_category().message(Error) + ".");
}

// The means cannot be made in this folder, though nobody else could take them: the copy runs without them.
class EGuardUnavailable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

[[noreturn]] void Unavailable(const std::string& What, int Error) {
    throw EGuardUnavailable(What + ": " + std::generic_category().message(Error) + ".");
}

// The computer's name as a file name may hold it.
std::string LocalHostName() {
    char Name[256] = {};
    if (gethostname(Name, sizeof Name - 1) != 0 || Name[0] == '\0')
        return "localhost";
    std::string Clean;
    for (const char* C = Name; *C != '\0' && Clean.size() < 64; ++C)
        Clean +=
            (std::isalnum(static_cast<unsigned char>(*C)) || *C == '-' || *C == '.' || *C == '_') ? *C : '_';
    return Clean;
}

class TDescriptor {
public:
    explicit TDescriptor(int Fd = -1) : Fd(Fd) {}
    ~TDescriptor() {
        if (Fd >= 0)
            close(Fd);
    }
    TDescriptor(const TDescriptor&) = delete;
    TDescriptor& operator=(const TDescriptor&) = delete;
    TDescriptor(TDescriptor&& Other) noexcept : Fd(std::exchange(Other.Fd, -1)) {}
    TDescriptor& operator=(TDescriptor&& Other) noexcept {
        std::swap(Fd, Other.Fd);
        return *this;
    }
    int Get() const { return Fd; }

private:
    int Fd;
};

// The data folder, made private to the user like the data files make it, with its missing parents. A
// folder of another user, or one that cannot be closed to others, is refused: whoever else can write in it
// could take the lock first or stand in for the socket.
TDescriptor OpenFolder(const std::string& Folder) {
    for (std::size_t End = Folder.find('/', 1); End != std::string::npos; End = Folder.find('/', End + 1))
        mkdir(Folder.substr(0, End).c_str(), 0700);
    mkdir(Folder.c_str(), 0700);
    TDescriptor Descriptor(open(Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (Descriptor.Get() < 0)
        Unavailable("unable to open the folder \"" + Folder + "\"", errno);
    struct stat Status {};
    if (fstat(Descriptor.Get(), &Status) != 0)
        Unavailable("unable to open the folder \"" + Folder + "\"", errno);
    if (Status.st_uid != geteuid())
        Fail("the folder \"" + Folder + "\" belongs to another user", EPERM);
    // A file system without such permissions (FAT) or a read-only one cannot close it.
    if ((Status.st_mode & 077) != 0 && fchmod(Descriptor.Get(), 0700) != 0)
        Unavailable("unable to close the folder \"" + Folder + "\" to other users", errno);
    return Descriptor;
}

// The socket's address. A path too long for one is reached through the open folder instead.
sockaddr_un SocketAddress(const std::string& Folder, int FolderDescriptor, const std::string& SocketName) {
    sockaddr_un Address{};
    Address.sun_family = AF_UNIX;
    std::string Path = Folder + "/" + SocketName;
    if (Path.size() >= sizeof Address.sun_path)
        Path = "/proc/self/fd/" + std::to_string(FolderDescriptor) + "/" + SocketName;
    if (Path.size() >= sizeof Address.sun_path)
        Unavailable("unable to name the socket \"" + Folder + "/" + SocketName + "\"", ENAMETOOLONG);
    std::memcpy(Address.sun_path, Path.c_str(), Path.size() + 1);
    return Address;
}

// Asks the copy that holds the lock to come forward: true once it answered, false when it could not be
// reached (it may have taken the lock a moment ago and not listen yet, or be ending) or did not answer by
// Deadline.
bool Knock(const sockaddr_un& Address, std::chrono::steady_clock::time_point Deadline) {
    const TDescriptor Socket(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (Socket.Get() < 0)
        return false;
    // The knock is the connection itself; the running copy writes its answer and closes.
    if (connect(Socket.Get(), reinterpret_cast<const sockaddr*>(&Address), sizeof Address) != 0 &&
        errno != EINPROGRESS)
        return false;
    std::string Received;
    for (;;) {
        const auto Left =
            std::chrono::ceil<std::chrono::milliseconds>(Deadline - std::chrono::steady_clock::now());
        if (Left <= 0ms)
            return false;
        pollfd Wait{Socket.Get(), POLLIN, 0};
        const int Ready = poll(&Wait, 1, static_cast<int>(Left.count()));
        if (Ready < 0 && errno != EINTR)
            return false;
        if (Ready <= 0)
            continue;
        char Buffer[16];
        const ssize_t Read = recv(Socket.Get(), Buffer, sizeof Buffer, 0);
        if (Read < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (Read <= 0)
            return false;
        Received.append(Buffer, static_cast<std::size_t>(Read));
        if (Received.size() >= sizeof AnswerText - 1)
            return Received.starts_with(AnswerText);
    }
}

// One later start's connection, open until it is answered or the answer is dropped.
struct TConnection {
    TDescriptor Socket;
    void Answer() const {
        [[maybe_unused]] const auto Sent =
            send(Socket.Get(), AnswerText, sizeof AnswerText - 1, MSG_NOSIGNAL | MSG_DONTWAIT);
    }
};

} // namespace

struct TSingleInstance::TListener {
    std::string SocketName;
    TDescriptor Folder;
    TDescriptor LockFile;
    TDescriptor Listening;
    // Written to when the listener is to stop: poll wakes up for it.
    int StopPipe[2] = {-1, -1};
    std::thread Thread;

    ~TListener() {
        if (Thread.joinable()) {
            const char Stop = 0;
            [[maybe_unused]] const auto Written = write(StopPipe[1], &Stop, 1);
            Thread.join();
        }
        for (int Descriptor : StopPipe)
            if (Descriptor >= 0)
                close(Descriptor);
        // Still under the lock, so no later copy's socket is removed.
        if (Listening.Get() >= 0)
            unlinkat(Folder.Get(), SocketName.c_str(), 0);
    }

    void Run(TSingleInstance& Owner) {
        SetCurrentThreadName("nk-instance");
        for (;;) {
            pollfd Waits[2] = {{Listening.Get(), POLLIN, 0}, {StopPipe[0], POLLIN, 0}};
            if (poll(Waits, 2, -1) < 0) {
                if (errno == EINTR)
                    continue;
                return;
            }
            if (Waits[1].revents != 0)
                return;
            auto Connection = std::make_shared<TConnection>();
            Connection->Socket = TDescriptor(accept4(Listening.Get(), nullptr, nullptr, SOCK_CLOEXEC));
            if (Connection->Socket.Get() < 0)
                continue;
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

namespace {

// Takes the lock for Host in Folder and listens, into Listener; false when a running copy answered. Raises
// EGuardUnavailable when the means cannot be made there, and a finished sentence when they cannot be used
// safely or the running copy does not answer.
bool ClaimIn(const std::string& Folder, const std::string& Host, TSingleInstance::TListener& Listener) {
    const std::string LockName = "instance-" + Host + ".lock";
    Listener.SocketName = "instance-" + Host + ".socket";
    Listener.Folder = OpenFolder(Folder);
    const std::string LockPath = Folder + "/" + LockName;
    // Not through a link someone planted, and never a FIFO or device that would block or act.
    Listener.LockFile =
        TDescriptor(openat(Listener.Folder.Get(), LockName.c_str(),
                           O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600));
    if (Listener.LockFile.Get() < 0) {
        // Something that is not a file stands there: refused, as below. Anything else (a read-only
        // folder) only means the lock cannot be had here.
        if (errno == ELOOP || errno == EISDIR)
            Fail("unable to open \"" + LockPath + "\"", errno);
        Unavailable("unable to open \"" + LockPath + "\"", errno);
    }
    struct stat Status {};
    if (fstat(Listener.LockFile.Get(), &Status) != 0)
        Unavailable("unable to open \"" + LockPath + "\"", errno);
    if (!S_ISREG(Status.st_mode) || Status.st_uid != geteuid())
        Fail("\"" + LockPath + "\" is not a file of this user", EPERM);
    const sockaddr_un Address = SocketAddress(Folder, Listener.Folder.Get(), Listener.SocketName);

    const auto Deadline = std::chrono::steady_clock::now() + TSingleInstance::AnswerDeadline;
    while (flock(Listener.LockFile.Get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK)
            Unavailable("unable to lock \"" + LockPath + "\"", errno);
        if (Knock(Address, Deadline))
            return false;
        if (std::chrono::steady_clock::now() >= Deadline)
            throw std::runtime_error(TSingleInstance::NotRespondingMessage());
        std::this_thread::sleep_for(100ms);
    }

    // A copy that crashed left its socket behind.
    const std::string SocketPath = Folder + "/" + Listener.SocketName;
    unlinkat(Listener.Folder.Get(), Listener.SocketName.c_str(), 0);
    TDescriptor Listening(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (Listening.Get() < 0 ||
        bind(Listening.Get(), reinterpret_cast<const sockaddr*>(&Address), sizeof Address) != 0 ||
        listen(Listening.Get(), 8) != 0) {
        // Some file systems hold no local sockets (sshfs, shared folders of virtual machines). The lock
        // goes with Listener, so that no later start waits for an answer from a copy it cannot reach.
        const int Error = errno;
        Unavailable("unable to listen at \"" + SocketPath + "\"", Error);
    }
    Listener.Listening = std::move(Listening);
    if (pipe2(Listener.StopPipe, O_CLOEXEC) != 0)
        Fail("unable to listen at \"" + SocketPath + "\"", errno);
    return true;
}

} // namespace

std::unique_ptr<TSingleInstance> TSingleInstance::Claim(std::string_view Key) {
    return Claim(Key, LocalHostName());
}

std::unique_ptr<TSingleInstance> TSingleInstance::Claim(std::string_view Key, std::string_view Host) {
    std::unique_ptr<TSingleInstance> Instance(new TSingleInstance);
    if (Key.empty())
        return Instance;
    const std::string Folder(Key);
    try {
        auto Listener = std::make_unique<TListener>();
        if (!ClaimIn(Folder, std::string(Host), *Listener))
            return nullptr;
        Listener->Thread = std::thread([&Owner = *Instance, Raw = Listener.get()] { Raw->Run(Owner); });
        Instance->Listener = std::move(Listener);
    } catch (const EGuardUnavailable& Error) {
        // Refusing to start would leave the user without the program, for a check that only guards against
        // starting it twice.
        Instance->ProblemText = "A second copy of Nudgekit cannot be detected in the data folder \"" +
                                Folder + "\", so take care to start it only once: " + Error.what();
    }
    return Instance;
}
