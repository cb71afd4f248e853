#include "platform/wayland/WaylandConnection.h"

#include "platform/TitleSource.h"

#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

std::string EnvironmentValue(const char* Name) {
    const char* Value = std::getenv(Name);
    return Value != nullptr ? std::string(Value) : std::string();
}

std::string ErrnoText(int Error) {
    return std::strerror(Error);
}

// The socket a display name stands for: an absolute path as it is, a bare name inside XDG_RUNTIME_DIR.
std::string SocketPath(const std::string& Display, const std::string& ProblemStart) {
    if (Display.front() == '/')
        return Display;
    const std::string RuntimeFolder = EnvironmentValue("XDG_RUNTIME_DIR");
    if (RuntimeFolder.empty())
        throw ETitleWatchUnavailable(ProblemStart + ": the Wayland display \"" + Display +
                                     "\" can't be found because XDG_RUNTIME_DIR is not set. Start Nudgekit "
                                     "from the desktop session, then start watching again.");
    return RuntimeFolder + "/" + Display;
}

int ConnectSocket(const std::string& Display, const std::string& ProblemStart) {
    const std::string Path = SocketPath(Display, ProblemStart);
    sockaddr_un Address{};
    Address.sun_family = AF_UNIX;
    if (Path.size() >= sizeof(Address.sun_path))
        throw ETitleWatchUnavailable(ProblemStart + ": the path of the Wayland display \"" + Display +
                                     "\" is too long for a socket.");
    std::copy(Path.begin(), Path.end(), Address.sun_path);
    // Non-blocking while connecting: a compositor that hangs with a full backlog would hold a blocking
    // connect, and every wait here must end.
    const int Socket = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (Socket < 0)
        throw ETitleWatchUnavailable(ProblemStart + ": no socket could be made (" + ErrnoText(errno) + ").");
    if (connect(Socket, reinterpret_cast<const sockaddr*>(&Address), sizeof(Address)) != 0) {
        const int Error = errno;
        close(Socket);
        throw ETitleWatchUnavailable(ProblemStart + ": the Wayland display \"" + Display +
                                     "\" can't be reached (" + ErrnoText(Error) +
                                     "). Check that the compositor is running, then start watching again.");
    }
    fcntl(Socket, F_SETFL, fcntl(Socket, F_GETFL) & ~O_NONBLOCK);
    return Socket;
}

} // namespace

std::string WaylandDisplayName() {
    return EnvironmentValue("WAYLAND_DISPLAY");
}

TWaylandConnection::TWaylandConnection(const std::string& ProblemStart) {
    // wl_display_connect would take an inherited WAYLAND_SOCKET (the toolkit's) or fall back to
    // "wayland-0" on a desktop that has no Wayland at all; connecting by name ourselves does neither.
    const std::string Display = WaylandDisplayName();
    if (Display.empty())
        throw ETitleWatchUnavailable(ProblemStart +
                                     ": this session has no Wayland display (WAYLAND_DISPLAY is empty).");
    const int Socket = ConnectSocket(Display, ProblemStart);
    Connection = wl_display_connect_to_fd(Socket);
    if (Connection == nullptr) {
        const int Error = errno;
        close(Socket);
        throw ETitleWatchUnavailable(ProblemStart + ": the connection to the Wayland display \"" + Display +
                                     "\" could not be set up (" + ErrnoText(Error) + ").");
    }
}

TWaylandConnection::~TWaylandConnection() {
    // Closes the socket that was handed over too.
    wl_display_disconnect(Connection);
}

std::string TWaylandConnection::CompositorName() const {
    ucred Peer{};
    socklen_t Length = sizeof(Peer);
    if (getsockopt(wl_display_get_fd(Connection), SOL_SOCKET, SO_PEERCRED, &Peer, &Length) != 0 ||
        Peer.pid <= 0)
        return {};
    std::ifstream Comm("/proc/" + std::to_string(Peer.pid) + "/comm");
    std::string Name;
    std::getline(Comm, Name);
    return Name;
}

void TWaylandConnection::ThrowLost(const std::string& ProblemStart) const {
    // A protocol error names the object it concerns; libwayland reports errors on wl_display itself as
    // errno values (EINVAL, ENOMEM) rather than EPROTO, so the named object, not the errno, tells them apart.
    const wl_interface* Interface = nullptr;
    std::uint32_t Id = 0;
    const std::uint32_t Code = wl_display_get_protocol_error(Connection, &Interface, &Id);
    if (Interface != nullptr)
        throw ETitleWatchUnavailable(
            ProblemStart + ": the compositor ended the connection over a protocol error (" + Interface->name +
            ", code " + std::to_string(Code) +
            "). Start watching again; if this repeats, this compositor does not work "
            "with Nudgekit.");
    const int Error = wl_display_get_error(Connection);
    throw ETitleWatchUnavailable(ProblemStart + ": the connection to the compositor was lost (" +
                                 ErrnoText(Error != 0 ? Error : EPIPE) +
                                 "). Start watching again once the desktop is back.");
}

TWaylandConnection::TWaitEnd
TWaylandConnection::DispatchUntil(const std::function<bool()>& Done, int WakeFd,
                                  std::optional<std::chrono::steady_clock::time_point> Deadline,
                                  const std::string& ProblemStart) {
    using std::chrono::steady_clock;
    const int ConnectionFd = wl_display_get_fd(Connection);
    for (;;) {
        if (Done())
            return weDone;
        // Events already queued must be dispatched before a read may be prepared.
        if (wl_display_prepare_read(Connection) != 0) {
            if (wl_display_dispatch_pending(Connection) < 0)
                ThrowLost(ProblemStart);
            continue;
        }
        // From here until read_events or cancel_read, a read is prepared: every way out cancels it.
        bool WaitToWrite = false;
        if (wl_display_flush(Connection) < 0) {
            if (errno != EAGAIN) {
                wl_display_cancel_read(Connection);
                ThrowLost(ProblemStart);
            }
            WaitToWrite = true; // the socket is full: wait until the compositor takes the rest
        }
        int Timeout = -1;
        if (Deadline) {
            const auto Left = std::chrono::ceil<std::chrono::milliseconds>(*Deadline - steady_clock::now());
            Timeout = static_cast<int>(std::max<std::chrono::milliseconds::rep>(Left.count(), 0));
        }
        pollfd Fds[2] = {{ConnectionFd, static_cast<short>(POLLIN | (WaitToWrite ? POLLOUT : 0)), 0},
                         {WakeFd, POLLIN, 0}};
        const int Ready = poll(Fds, WakeFd >= 0 ? 2 : 1, Timeout);
        if (Ready < 0) {
            const int Error = errno;
            wl_display_cancel_read(Connection);
            if (Error == EINTR)
                continue;
            throw ETitleWatchUnavailable(ProblemStart + ": waiting for the compositor failed (" +
                                         ErrnoText(Error) + ").");
        }
        if (WakeFd >= 0 && Fds[1].revents != 0) {
            wl_display_cancel_read(Connection);
            return weWoken;
        }
        if ((Fds[0].revents & (POLLIN | POLLERR | POLLHUP)) != 0) {
            if (wl_display_read_events(Connection) < 0)
                ThrowLost(ProblemStart);
        } else {
            wl_display_cancel_read(Connection);
        }
        if (wl_display_dispatch_pending(Connection) < 0)
            ThrowLost(ProblemStart);
        if (Ready == 0 && Deadline && steady_clock::now() >= *Deadline && !Done())
            return weTimedOut;
    }
}
