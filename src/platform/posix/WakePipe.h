#pragma once

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <unistd.h>

// Wakes a thread that waits in poll(), from any thread: Wake writes a byte that stays readable, so a wake-up
// that comes before the wait is seen too. What a title source's stop request rides on.
class TWakePipe {
public:
    // Raises std::runtime_error with "Can't start watching window titles: <why>." when the system refuses.
    TWakePipe() {
        int Fds[2];
        if (pipe2(Fds, O_CLOEXEC | O_NONBLOCK) != 0)
            throw std::runtime_error(
                "Can't start watching window titles: " + std::string(std::strerror(errno)) + ".");
        ReadEnd = Fds[0];
        WriteEnd = Fds[1];
    }
    ~TWakePipe() {
        close(ReadEnd);
        close(WriteEnd);
    }
    TWakePipe(const TWakePipe&) = delete;
    TWakePipe& operator=(const TWakePipe&) = delete;

    // What the waiting thread polls for POLLIN.
    int Fd() const { return ReadEnd; }

    void Wake() noexcept {
        // One byte is enough and stays readable; a full pipe means a wake-up is already pending.
        const char Byte = 1;
        [[maybe_unused]] const ssize_t Written = write(WriteEnd, &Byte, 1);
    }

    bool Woken() const {
        pollfd Ready{ReadEnd, POLLIN, 0};
        return poll(&Ready, 1, 0) > 0;
    }

private:
    int ReadEnd = -1;
    int WriteEnd = -1;
};
