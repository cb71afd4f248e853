#pragma once

#include <csignal>
#include <sys/resource.h>

// Caps the size of files this process writes, so that writing more fails with EFBIG, even for root, for
// whom permissions cannot force a write to fail. Restores the old cap when it goes.
class TFileSizeLimit {
public:
    explicit TFileSizeLimit(rlim_t MaxBytes) {
        OldSignal = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &Old);
        rlimit Limit = Old;
        Limit.rlim_cur = MaxBytes;
        setrlimit(RLIMIT_FSIZE, &Limit);
    }
    ~TFileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &Old);
        std::signal(SIGXFSZ, OldSignal);
    }
    TFileSizeLimit(const TFileSizeLimit&) = delete;
    TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;

private:
    rlimit Old{};
    void (*OldSignal)(int);
};
