#pragma once

#include "platform/TitleSource.h"
#include "platform/posix/WakePipe.h"

#include <sys/types.h>
#include <unistd.h>

#include <mutex>
#include <string>

// The windows of KDE Plasma (KWin 5.27 and 6) on Wayland: while Run runs, a script loaded into KWin over the
// session bus reports the captions of the programs' windows to an object this source exports there. Only
// KWin's own connection may call that object.
class TKWinTitleSource : public ITitleSource {
public:
    // Windows of process OwnProcess (ours, unless a test picks another) are never reported.
    explicit TKWinTitleSource(pid_t OwnProcess = getpid());
    ~TKWinTitleSource() override;
    TKWinTitleSource(const TKWinTitleSource&) = delete;
    TKWinTitleSource& operator=(const TKWinTitleSource&) = delete;

    std::string Name() const override { return "Wayland (KDE Plasma)"; }
    void Run(ITitleSink& Sink, const std::function<void()>& OnListening) override;
    void RequestStop() noexcept override;

    // Our unique name on the session bus, where the script calls back: set once Run has loaded the script,
    // empty before.
    std::string BusName() const;

private:
    pid_t OwnProcess;
    // A stop before Run is seen too.
    TWakePipe Stop;
    mutable std::mutex Mutex;
    std::string UniqueName;
};
