#include "platform/kwin/KWinTestKit.h"

#include "common/TextEncoding.h"
#include "platform/kwin/KWinBus.h"
#include "platform/kwin/KWinScript.h"

#include <gtest/gtest.h>
#include <sdbus-c++/sdbus-c++.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>

extern char** environ;

void TRecordingSink::TitleChanged(std::uint64_t Window, std::u16string_view Title) {
    std::lock_guard Lock(Mutex);
    Log.push_back(WindowName(Window) + " title " + Utf16ToUtf8(Title));
    Changed.notify_all();
}

void TRecordingSink::WindowGone(std::uint64_t Window) {
    std::lock_guard Lock(Mutex);
    Log.push_back(WindowName(Window) + " gone");
    Names.erase(Window); // a later window with this handle is a new one
    Changed.notify_all();
}

std::string TRecordingSink::WindowName(std::uint64_t Window) {
    auto [Entry, IsNew] = Names.try_emplace(Window);
    if (IsNew)
        Entry->second = "#" + std::to_string(++WindowsSeen);
    return Entry->second;
}

std::vector<std::string> TRecordingSink::Events() const {
    std::lock_guard Lock(Mutex);
    return Log;
}

bool TRecordingSink::WaitForEvent(const std::string& Event) {
    return WaitFor([&] { return std::find(Log.begin(), Log.end(), Event) != Log.end(); });
}

bool TRecordingSink::WaitForTitle(const std::string& Title) {
    const std::string Ending = " title " + Title;
    return WaitFor([&] {
        return std::any_of(Log.begin(), Log.end(),
                           [&](const std::string& Event) { return Event.ends_with(Ending); });
    });
}

void TRecordingSink::MarkListening() {
    std::lock_guard Lock(Mutex);
    IsListening = true;
    Changed.notify_all();
}

void TRecordingSink::MarkEnded(std::exception_ptr Failure) {
    std::lock_guard Lock(Mutex);
    Ended = true;
    RunFailure = Failure;
    Changed.notify_all();
}

bool TRecordingSink::WaitUntilListeningOrEnded() {
    return WaitFor([&] { return IsListening || Ended; });
}

bool TRecordingSink::WaitUntilEnded() {
    return WaitFor([&] { return Ended; });
}

bool TRecordingSink::Listening() const {
    std::lock_guard Lock(Mutex);
    return IsListening;
}

std::exception_ptr TRecordingSink::Failure() const {
    std::lock_guard Lock(Mutex);
    return RunFailure;
}

bool TRecordingSink::WaitFor(const std::function<bool()>& Condition) {
    std::unique_lock Lock(Mutex);
    return Changed.wait_for(Lock, FailureBound, Condition);
}

TRunningSource::TRunningSource(pid_t OwnProcess) : Source(OwnProcess) {
    Thread = std::thread([this] {
        std::exception_ptr Failure;
        try {
            Source.Run(Sink, [this] { Sink.MarkListening(); });
        } catch (...) {
            Failure = std::current_exception();
        }
        Sink.MarkEnded(Failure);
    });
}

TRunningSource::~TRunningSource() {
    Stop();
}

bool TRunningSource::WaitUntilListening() {
    return Sink.WaitUntilListeningOrEnded() && Sink.Listening();
}

bool TRunningSource::Stop() {
    Source.RequestStop();
    // Bounded first, so a Run that does not stop fails the test before the join hangs it.
    const bool Ended = Sink.WaitUntilEnded();
    if (Thread.joinable())
        Thread.join();
    return Ended;
}

TTitledWindow::TTitledWindow() {
    int ToChild[2];
    int FromChild[2];
    if (pipe2(ToChild, O_CLOEXEC) != 0 || pipe2(FromChild, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t Actions;
    posix_spawn_file_actions_init(&Actions);
    posix_spawn_file_actions_adddup2(&Actions, ToChild[0], 0);
    posix_spawn_file_actions_adddup2(&Actions, FromChild[1], 1);
    char Program[] = NUDGEKIT_WAYLAND_TITLED_WINDOW;
    char* Arguments[] = {Program, nullptr};
    const int Error = posix_spawn(&Process, Program, &Actions, nullptr, Arguments, environ);
    posix_spawn_file_actions_destroy(&Actions);
    close(ToChild[0]);
    close(FromChild[1]);
    Input = ToChild[1];
    Output = FromChild[0];
    if (Error != 0)
        throw std::runtime_error("Cannot start " + std::string(Program) + ".");
}

TTitledWindow::~TTitledWindow() {
    // End of input makes the program quit; a stuck one is killed so the test never hangs here.
    close(Input);
    pollfd Done{Output, POLLIN, 0};
    if (poll(&Done, 1, std::chrono::milliseconds(FailureBound).count()) <= 0)
        kill(Process, SIGKILL);
    close(Output);
    waitpid(Process, nullptr, 0);
}

void TTitledWindow::Send(const std::string& Line) {
    const std::string Command = Line + "\n";
    ASSERT_EQ(write(Input, Command.data(), Command.size()), static_cast<ssize_t>(Command.size()));
    std::string Answer;
    while (true) {
        pollfd Ready{Output, POLLIN, 0};
        ASSERT_GT(poll(&Ready, 1, std::chrono::milliseconds(FailureBound).count()), 0)
            << "The test window did not answer \"" << Line << "\".";
        char Byte = 0;
        ASSERT_EQ(read(Output, &Byte, 1), 1) << "The test window quit.";
        if (Byte != '\n') {
            Answer += Byte;
        } else if (Answer == "ok") {
            return;
        } else {
            Answer.clear();
        }
    }
}

bool KWinHasScript(const std::string& Name) {
    const auto Connection = sdbus::createSessionBusConnection();
    const auto Scripting = sdbus::createProxy(*Connection, KWin::Name, KWin::ScriptingPath);
    bool Loaded = false;
    Scripting->callMethod("isScriptLoaded")
        .onInterface(KWin::ScriptingInterface)
        .withArguments(Name)
        .storeResultsTo(Loaded);
    return Loaded;
}

bool KWinHasScriptOf(const TKWinTitleSource& Source) {
    return KWinHasScript(KWinScriptName(Source.BusName()));
}
