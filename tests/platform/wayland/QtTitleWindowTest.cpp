// The wlroots source and a real toolkit: a native Wayland Qt window in another process (qt_title_window).
#include "platform/wayland/RecordingTitleSink.h"
#include "platform/wayland/RunningTitleSource.h"
#include "platform/wayland/WlrootsTitleSource.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

extern char** environ;

namespace {

// qt_title_window on the Wayland platform, its titles sent down its standard input.
class TQtTitleWindow {
public:
    explicit TQtTitleWindow(const std::string& Title) {
        int Pipe[2];
        if (pipe2(Pipe, O_CLOEXEC) != 0)
            throw std::runtime_error("No pipe for the Qt window.");
        posix_spawn_file_actions_t Actions;
        posix_spawn_file_actions_init(&Actions);
        posix_spawn_file_actions_adddup2(&Actions, Pipe[0], STDIN_FILENO);
        setenv("QT_QPA_PLATFORM", "wayland", 1);
        const std::string Program = NUDGEKIT_QT_TITLE_WINDOW;
        char* const Arguments[] = {const_cast<char*>(Program.c_str()), const_cast<char*>(Title.c_str()),
                                   nullptr};
        const int Error = posix_spawn(&Pid, Program.c_str(), &Actions, nullptr, Arguments, environ);
        posix_spawn_file_actions_destroy(&Actions);
        close(Pipe[0]);
        Input = Pipe[1];
        if (Error != 0)
            throw std::runtime_error("The Qt window did not start.");
    }
    ~TQtTitleWindow() {
        if (Input >= 0)
            kill(Pid, SIGTERM);
        Close();
    }
    TQtTitleWindow(const TQtTitleWindow&) = delete;
    TQtTitleWindow& operator=(const TQtTitleWindow&) = delete;

    void SetTitle(const std::string& Title) {
        const std::string Line = Title + "\n";
        if (write(Input, Line.data(), Line.size()) != static_cast<ssize_t>(Line.size()))
            throw std::runtime_error("The Qt window took no title.");
    }

    // Ends its input: the program quits, and its window closes. Returns its exit status.
    int Close() {
        if (Input >= 0)
            close(std::exchange(Input, -1));
        int Status = -1;
        if (Pid > 0)
            waitpid(std::exchange(Pid, 0), &Status, 0);
        return Status;
    }

private:
    pid_t Pid = 0;
    int Input = -1;
};

TEST(QtTitleWindowTest, ANativeQtWindowsTitleIsSeenAsItChanges) {
    TWlrootsTitleSource Source;
    TRecordingTitleSink Sink;
    TRunningTitleSource Running(Source, Sink);
    ASSERT_TRUE(Running.WaitListening());

    TQtTitleWindow Window("Reading");
    const std::uint64_t Id = Sink.WaitForCount(1).at(0).Window;
    Window.SetTitle("Blocked – für 🚫");
    Sink.WaitForCount(2);
    Window.SetTitle("Reading");
    Sink.WaitForCount(3);
    EXPECT_EQ(Window.Close(), 0);

    EXPECT_EQ(Sink.WaitForCount(4),
              (std::vector<TTitleFact>{Titled(Id, u"Reading"), Titled(Id, u"Blocked – für 🚫"),
                                       Titled(Id, u"Reading"), Gone(Id)}));
}

} // namespace
