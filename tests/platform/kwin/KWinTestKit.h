#pragma once

#include "platform/kwin/KWinTitleSource.h"

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Generous bounds for a busy machine; they only end a test that already failed.
inline constexpr auto FailureBound = std::chrono::seconds(60);

// What a source reported, in order, with each window named by the order it first appeared in ("#1 title
// Blocked", "#1 gone"), so a test compares exact sequences without knowing the source's handles.
class TRecordingSink : public ITitleSink {
public:
    void TitleChanged(std::uint64_t Window, std::u16string_view Title) override;
    void WindowGone(std::uint64_t Window) override;

    std::vector<std::string> Events() const;
    // Waits until Events() holds Event; false when FailureBound passed first.
    bool WaitForEvent(const std::string& Event);
    // Waits until some window was reported with Title.
    bool WaitForTitle(const std::string& Title);

    void MarkListening();
    void MarkEnded(std::exception_ptr Failure);
    bool WaitUntilListeningOrEnded();
    bool WaitUntilEnded();
    bool Listening() const;
    // The exception Run ended with, or null.
    std::exception_ptr Failure() const;

private:
    std::string WindowName(std::uint64_t Window);
    bool WaitFor(const std::function<bool()>& Condition);

    mutable std::mutex Mutex;
    std::condition_variable Changed;
    std::vector<std::string> Log;
    std::map<std::uint64_t, std::string> Names;
    int WindowsSeen = 0;
    bool IsListening = false;
    bool Ended = false;
    std::exception_ptr RunFailure;
};

// A source running on a thread of its own, stopped and joined when this goes.
class TRunningSource {
public:
    explicit TRunningSource(pid_t OwnProcess = getpid());
    ~TRunningSource();
    TRunningSource(const TRunningSource&) = delete;
    TRunningSource& operator=(const TRunningSource&) = delete;

    // Waits for OnListening (true) or the end of Run (false).
    bool WaitUntilListening();
    // RequestStop from this thread; true when Run ended within FailureBound.
    bool Stop();

    TKWinTitleSource Source;
    TRecordingSink Sink;

private:
    std::thread Thread;
};

// The test window program on KWin's Wayland socket, driven over its stdin; each command returns once the
// compositor has had it.
class TTitledWindow {
public:
    TTitledWindow();
    ~TTitledWindow();
    TTitledWindow(const TTitledWindow&) = delete;
    TTitledWindow& operator=(const TTitledWindow&) = delete;

    void Open(const std::string& Title) { Send("open " + Title); }
    void SetTitle(const std::string& Title) { Send("title " + Title); }
    void Close() { Send("close"); }
    pid_t Pid() const { return Process; }

private:
    void Send(const std::string& Line);

    pid_t Process = -1;
    int Input = -1;
    int Output = -1;
};

// KWin's answer to isScriptLoaded for the script Name, asked over a connection of the test's own.
bool KWinHasScript(const std::string& Name);
// The same for the script of Source, which has loaded it.
bool KWinHasScriptOf(const TKWinTitleSource& Source);
