// What the wlroots source and the probe do without a working compositor: no display, a socket nobody
// serves, a peer that hangs up or never answers, a compositor without the list of windows or that ends the
// connection over a protocol error, and a stop before the start. No real compositor is needed.
#include "platform/wayland/FakeCompositor.h"
#include "support/RecordingTitleSink.h"
#include "platform/wayland/RunningTitleSource.h"
#include "platform/wayland/WlrootsProbe.h"
#include "platform/wayland/WlrootsTitleSource.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;
using testing::AllOf;
using testing::EndsWith;
using testing::HasSubstr;
using testing::StartsWith;

namespace {

// A Unix socket at a path of its own, listening; whether anyone answers is up to the test.
class TListeningSocket {
public:
    TListeningSocket() {
        char Template[] = "/tmp/nudgekit-wayland-test.XXXXXX";
        Folder = mkdtemp(Template);
        Path = Folder + "/wayland-test";
        sockaddr_un Address{};
        Address.sun_family = AF_UNIX;
        Path.copy(Address.sun_path, Path.size());
        Fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (bind(Fd, reinterpret_cast<const sockaddr*>(&Address), sizeof(Address)) != 0 || listen(Fd, 4) != 0)
            throw std::runtime_error("The test socket cannot listen.");
    }
    ~TListeningSocket() {
        close(Fd);
        std::filesystem::remove_all(Folder);
    }

    int Fd = -1;
    std::string Folder;
    std::string Path;
};

class TWaylandDisplayVariable {
public:
    explicit TWaylandDisplayVariable(const char* Value) {
        if (const char* Old = std::getenv("WAYLAND_DISPLAY"))
            Saved = Old;
        Value != nullptr ? setenv("WAYLAND_DISPLAY", Value, 1) : unsetenv("WAYLAND_DISPLAY");
    }
    ~TWaylandDisplayVariable() {
        Saved ? setenv("WAYLAND_DISPLAY", Saved->c_str(), 1) : unsetenv("WAYLAND_DISPLAY");
    }

private:
    std::optional<std::string> Saved;
};

std::string RunFailure(TWlrootsTitleSource& Source) {
    TRecordingTitleSink Sink;
    bool Listened = false;
    std::string Message = "(no error)";
    try {
        Source.Run(Sink, [&] { Listened = true; });
    } catch (const ETitleWatchUnavailable& Error) {
        Message = Error.what();
    }
    EXPECT_FALSE(Listened);
    return Message;
}

TEST(WaylandConnectionTest, WithoutAReachableDisplayNothingIsOfferedAndRunSaysWhy) {
    const struct {
        const char* Display;
        const char* Reason;
    } Cases[] = {
        {nullptr, "this session has no Wayland display (WAYLAND_DISPLAY is empty)."},
        {"/nonexistent/wayland-9", "the Wayland display \"/nonexistent/wayland-9\" can't be reached"},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Display != nullptr ? Case.Display : "unset");
        TWaylandDisplayVariable Display(Case.Display);
        EXPECT_FALSE(ProbeWlrootsToplevels().ToplevelsOffered);
        TWlrootsTitleSource Source;
        EXPECT_THAT(RunFailure(Source), AllOf(StartsWith("Can't watch Wayland window titles: "),
                                              HasSubstr(Case.Reason), EndsWith(".")));
    }
}

TEST(WaylandConnectionTest, APeerThatHangsUpEndsRunWithASentence) {
    TListeningSocket Socket;
    TWaylandDisplayVariable Display(Socket.Path.c_str());
    std::thread HangUp([&] { close(accept(Socket.Fd, nullptr, nullptr)); });
    TWlrootsTitleSource Source;
    const std::string Message = RunFailure(Source);
    HangUp.join();
    EXPECT_THAT(Message, AllOf(HasSubstr("the connection to the compositor was lost"), EndsWith(".")));
}

TEST(WaylandConnectionTest, ACompositorWithoutTheListOrThatEndsTheConnectionIsNamedAsSuch) {
    const struct {
        TFakeCompositor::TBehaviour Behaviour;
        const char* Reason;
    } Cases[] = {
        {TFakeCompositor::fbNoGlobals, "this compositor does not let programs see the list of windows"},
        {TFakeCompositor::fbProtocolError,
         "the compositor ended the connection over a protocol error (wl_display"},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Reason);
        TFakeCompositor Compositor(Case.Behaviour);
        TWaylandDisplayVariable Display(Compositor.SocketPath().c_str());
        EXPECT_FALSE(ProbeWlrootsToplevels().ToplevelsOffered);
        TWlrootsTitleSource Source;
        EXPECT_THAT(RunFailure(Source), AllOf(StartsWith("Can't watch Wayland window titles: "),
                                              HasSubstr(Case.Reason), EndsWith(".")));
    }
}

TEST(WaylandConnectionTest, TheProbeGivesUpOnASilentPeerWithinItsTimeLimit) {
    TListeningSocket Socket; // never accepts: the connection waits in the backlog, unanswered
    TWaylandDisplayVariable Display(Socket.Path.c_str());
    const auto Start = std::chrono::steady_clock::now();
    const TWlrootsOffer Offer = ProbeWlrootsToplevels(200ms);
    EXPECT_FALSE(Offer.ToplevelsOffered);
    EXPECT_EQ(Offer.DisplayName, Socket.Path);
    EXPECT_LT(std::chrono::steady_clock::now() - Start, 5s);
}

TEST(WaylandConnectionTest, AStopBeforeRunOrDuringItsStartEndsIt) {
    TRecordingTitleSink Sink;
    {
        // Asked before: Run returns without connecting anywhere.
        TWaylandDisplayVariable Display("/nonexistent/wayland-9");
        TWlrootsTitleSource Source;
        Source.RequestStop();
        bool Listened = false;
        EXPECT_NO_THROW(Source.Run(Sink, [&] { Listened = true; }));
        EXPECT_FALSE(Listened);
    }
    {
        // Asked while Run waits for a compositor that does not answer: once it has connected, it waits.
        TListeningSocket Socket;
        TWaylandDisplayVariable Display(Socket.Path.c_str());
        TWlrootsTitleSource Source;
        TRunningTitleSource Running(Source, Sink);
        const int Peer = accept(Socket.Fd, nullptr, nullptr);
        Source.RequestStop();
        ASSERT_TRUE(Running.WaitEnded(5s));
        EXPECT_EQ(Running.Failure(), nullptr);
        close(Peer);
    }
}

} // namespace
