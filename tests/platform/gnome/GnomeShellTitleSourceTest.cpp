// The GNOME route against a real headless GNOME Shell with our extension (with_gnome_shell.sh starts it; each
// group of tests runs in a session of its own: extension enabled, present but turned off, or missing).
#include "platform/gnome/GnomeShellTitleSource.h"
#include "common/TextEncoding.h"
#include "platform/gnome/GnomeShellBus.h"
#include "platform/gnome/GnomeShellSetup.h"
#include "platform/gnome/GnomeShellTexts.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sdbus-c++/sdbus-c++.h>

#include <systemd/sd-bus.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::IsEmpty;

namespace {

constexpr auto Patience = 30s; // bounds a failure only

struct TEvent {
    std::uint64_t Window;
    std::string Title; // empty for a window gone
    bool Gone;
    bool operator==(const TEvent&) const = default;
};

void PrintTo(const TEvent& Event, std::ostream* Out) {
    *Out << Event.Window << (Event.Gone ? " gone" : " \"" + Event.Title + "\"");
}

TEvent Titled(std::uint64_t Window, std::string Title) {
    return {Window, std::move(Title), false};
}
TEvent Gone(std::uint64_t Window) {
    return {Window, {}, true};
}

// What a source reported and told, waited on from the test's thread.
class TRecord : public ITitleSink {
public:
    void TitleChanged(std::uint64_t Window, std::u16string_view Title) override {
        Add([&] { Events.push_back(Titled(Window, Utf16ToUtf8(Title))); });
    }
    void WindowGone(std::uint64_t Window) override {
        Add([&] { Events.push_back(Gone(Window)); });
    }
    void Notice(std::string_view Sentence) override {
        Add([&] { Notices.emplace_back(Sentence); });
    }

    // Waits until Done holds for the record; false after the patience.
    template <typename F> bool WaitUntil(F Done) {
        std::unique_lock Lock(Mutex);
        return Changed.wait_for(Lock, Patience, [&] { return Done(*this); });
    }
    // The first window reported with Title.
    std::uint64_t WaitForWindowTitled(const std::string& Title) {
        std::uint64_t Found = 0;
        WaitUntil([&](const TRecord& Record) {
            for (const auto& Event : Record.Events)
                if (!Event.Gone && Event.Title == Title)
                    return (Found = Event.Window) != 0;
            return false;
        });
        return Found;
    }
    bool WaitForEvent(const TEvent& Wanted) {
        return WaitUntil([&](const TRecord& Record) {
            return std::find(Record.Events.begin(), Record.Events.end(), Wanted) != Record.Events.end();
        });
    }
    std::vector<TEvent> EventsOf(std::uint64_t Window) {
        std::lock_guard Lock(Mutex);
        return Of(Events, Window);
    }
    static std::vector<TEvent> Of(const std::vector<TEvent>& Events, std::uint64_t Window) {
        std::vector<TEvent> Result;
        for (const auto& Event : Events)
            if (Event.Window == Window)
                Result.push_back(Event);
        return Result;
    }
    std::vector<TEvent> EventsSoFar() {
        std::lock_guard Lock(Mutex);
        return Events;
    }
    std::vector<std::string> NoticesSoFar() {
        std::lock_guard Lock(Mutex);
        return Notices;
    }

    std::vector<TEvent> Events;
    std::vector<std::string> Notices;

private:
    template <typename F> void Add(F Change) {
        {
            std::lock_guard Lock(Mutex);
            Change();
        }
        Changed.notify_all();
    }
    std::mutex Mutex;
    std::condition_variable Changed;
};

// The source on a thread of its own, listening when the constructor returns; stopped and joined at the end.
class TRunningSource {
public:
    explicit TRunningSource(TRecord& Record, std::uint32_t SkippedProcess = 0) : Source(SkippedProcess) {
        std::promise<void> Listening;
        auto Listened = Listening.get_future();
        Thread = std::thread([&, this] {
            try {
                Source.Run(Record, [&] { Listening.set_value(); });
            } catch (const std::exception& Error) {
                Failure = Error.what();
                Listening.set_value();
            }
        });
        EXPECT_EQ(Listened.wait_for(Patience), std::future_status::ready);
    }
    ~TRunningSource() {
        Source.RequestStop();
        Thread.join();
        EXPECT_EQ(Failure, "");
    }

private:
    TGnomeShellTitleSource Source;
    std::thread Thread;
    std::string Failure;
};

// A native Wayland window of another process (the tests' plain window program), told its titles through a
// pipe; its answers are not needed.
class TTitleWindow {
public:
    explicit TTitleWindow(const std::string& Title) {
        int Pipe[2];
        // Close-on-exec, so that a later window does not hold this one's input open.
        EXPECT_EQ(pipe2(Pipe, O_CLOEXEC), 0);
        Pid = fork();
        if (Pid == 0) {
            dup2(Pipe[0], STDIN_FILENO);
            if (const int Nowhere = open("/dev/null", O_WRONLY); Nowhere >= 0)
                dup2(Nowhere, STDOUT_FILENO);
            close(Pipe[0]);
            close(Pipe[1]);
            execl(NUDGEKIT_WAYLAND_TITLED_WINDOW, NUDGEKIT_WAYLAND_TITLED_WINDOW, Title.c_str(), nullptr);
            _exit(127);
        }
        close(Pipe[0]);
        Input = Pipe[1];
    }
    ~TTitleWindow() { Close(); }
    std::uint32_t Process() const { return static_cast<std::uint32_t>(Pid); }
    void SetTitle(const std::string& Title) {
        const auto Line = "title " + Title + "\n";
        EXPECT_EQ(write(Input, Line.data(), Line.size()), static_cast<ssize_t>(Line.size()));
    }
    void Close() {
        if (Input < 0)
            return;
        close(Input);
        Input = -1;
        // The window ends when its input does; a hung one fails the test instead of holding it up.
        const int Process = static_cast<int>(syscall(SYS_pidfd_open, Pid, 0));
        pollfd Exited{Process, POLLIN, 0};
        if (Process < 0 || poll(&Exited, 1, static_cast<int>(Patience / 1ms)) != 1) {
            ADD_FAILURE() << "The test window did not end.";
            kill(Pid, SIGKILL);
        }
        if (Process >= 0)
            close(Process);
        waitpid(Pid, nullptr, 0);
    }

private:
    pid_t Pid = -1;
    int Input = -1;
};

// GNOME Shell's own extension calls, as the user's Extensions app makes them.
bool CallShellExtensions(const char* Method) {
    auto Connection = sdbus::createSessionBusConnection();
    auto Shell = sdbus::createProxy(*Connection, "org.gnome.Shell", "/org/gnome/Shell");
    bool Done = false;
    Shell->callMethod(Method)
        .onInterface("org.gnome.Shell.Extensions")
        .withArguments(std::string(GnomeShellBus::ExtensionUuid))
        .storeResultsTo(Done);
    return Done;
}

// Every signal of the extension's interface on the session bus, addressed or not, as a bus monitor sees it.
class TBusMonitor {
public:
    struct TSeen {
        std::string Member;
        std::string Destination; // empty for a broadcast
        std::string Title;       // a TitleChanged's
    };

    TBusMonitor() {
        EXPECT_GE(sd_bus_new(&Bus), 0);
        const char* Address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        EXPECT_NE(Address, nullptr);
        EXPECT_GE(sd_bus_set_address(Bus, Address ? Address : ""), 0);
        EXPECT_GE(sd_bus_set_bus_client(Bus, 1), 0);
        EXPECT_GE(sd_bus_set_monitor(Bus, 1), 0);
        EXPECT_GE(sd_bus_start(Bus), 0);
        const std::string Rule = std::string("type='signal',interface='") + GnomeShellBus::Interface + "'";
        const char* Rules[] = {Rule.c_str(), nullptr};
        sd_bus_message* Call = nullptr;
        EXPECT_GE(sd_bus_message_new_method_call(Bus, &Call, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                 "org.freedesktop.DBus.Monitoring", "BecomeMonitor"),
                  0);
        EXPECT_GE(sd_bus_message_append_strv(Call, const_cast<char**>(Rules)), 0);
        EXPECT_GE(sd_bus_message_append(Call, "u", 0u), 0);
        sd_bus_error Error = SD_BUS_ERROR_NULL;
        EXPECT_GE(sd_bus_call(Bus, Call, 0, &Error, nullptr), 0) << (Error.message ? Error.message : "");
        sd_bus_error_free(&Error);
        sd_bus_message_unref(Call);
    }
    ~TBusMonitor() { sd_bus_flush_close_unref(Bus); }
    TBusMonitor(const TBusMonitor&) = delete;
    TBusMonitor& operator=(const TBusMonitor&) = delete;

    // Reads what the bus sends until Done holds for what was seen; false after the patience.
    template <typename F> bool WaitUntil(F Done) {
        const auto Deadline = std::chrono::steady_clock::now() + Patience;
        while (!Done(Seen)) {
            sd_bus_message* Message = nullptr;
            const int Processed = sd_bus_process(Bus, &Message);
            if (Processed < 0)
                return false;
            if (Message) {
                Keep(Message);
                sd_bus_message_unref(Message);
            }
            if (Processed > 0)
                continue;
            if (std::chrono::steady_clock::now() > Deadline)
                return false;
            sd_bus_wait(Bus, 100000);
        }
        return true;
    }

    std::vector<TSeen> Seen;

private:
    void Keep(sd_bus_message* Message) {
        if (!sd_bus_message_is_signal(Message, GnomeShellBus::Interface, nullptr))
            return;
        TSeen Signal;
        Signal.Member = sd_bus_message_get_member(Message);
        const char* Destination = sd_bus_message_get_destination(Message);
        Signal.Destination = Destination ? Destination : "";
        std::uint64_t Id = 0;
        const char* Title = nullptr;
        if (Signal.Member == "TitleChanged" && sd_bus_message_read(Message, "ts", &Id, &Title) >= 0)
            Signal.Title = Title;
        Seen.push_back(Signal);
    }

    sd_bus* Bus = nullptr;
};

// Another program of the user's that takes the extension's name while the extension is away, answers as the
// extension would, and says a title to everyone. Counts the calls it gets.
class TImpostor {
public:
    TImpostor() : Connection(sdbus::createSessionBusConnection(GnomeShellBus::BusName)) {
        Object = sdbus::createObject(*Connection, GnomeShellBus::ObjectPath);
        Object->registerMethod("Subscribe").onInterface(GnomeShellBus::Interface).implementedAs([this] {
            ++Calls;
        });
        Object->registerMethod("GetWindows").onInterface(GnomeShellBus::Interface).implementedAs([this] {
            ++Calls;
            return std::vector<sdbus::Struct<std::uint64_t, std::string, std::uint32_t>>{};
        });
        Object->registerProperty("Version").onInterface(GnomeShellBus::Interface).withGetter([this] {
            ++Calls;
            return GnomeShellBus::RequiredVersion;
        });
        Object->finishRegistration();
        Connection->enterEventLoopAsync();
    }
    ~TImpostor() { Leave(); }

    void SayTitle(const std::string& Title) {
        Object->emitSignal("TitleChanged")
            .onInterface(GnomeShellBus::Interface)
            .withArguments(std::uint64_t{1}, Title, std::uint32_t{1});
    }
    // Gives up the name, so that the extension can take it.
    void Leave() {
        if (!Connection)
            return;
        Connection->leaveEventLoop();
        Object.reset();
        Connection->releaseName(GnomeShellBus::BusName);
        Connection.reset();
    }

    std::atomic<int> Calls{0};

private:
    std::unique_ptr<sdbus::IConnection> Connection;
    std::unique_ptr<sdbus::IObject> Object;
};

const std::string Plain = "Notes - plain page";
const std::string Watched = "Blocked by Nudgekit's test";

// A window's titles from its opening on, and what the source reports for them.
struct TTitleScript {
    const char* Name;
    std::string Opening;
    std::vector<std::string> Changes;
};

void PrintTo(const TTitleScript& Script, std::ostream* Out) {
    *Out << Script.Name;
}

class GnomeShellEnabled : public testing::TestWithParam<TTitleScript> {};

TEST_P(GnomeShellEnabled, ReportsEachTitleOnceAndTheWindowGone) {
    const auto& Script = GetParam();
    TRecord Record;
    TRunningSource Source(Record);
    TTitleWindow Window(Script.Opening);
    const auto Id = Record.WaitForWindowTitled(Script.Opening);
    ASSERT_NE(Id, 0u);
    std::vector<TEvent> Expected{Titled(Id, Script.Opening)};
    for (const auto& Title : Script.Changes) {
        Window.SetTitle(Title);
        Expected.push_back(Titled(Id, Title));
        ASSERT_TRUE(Record.WaitUntil([&](TRecord& R) {
            return TRecord::Of(R.Events, Id).size() >= Expected.size();
        })) << Title;
    }
    Window.Close();
    ASSERT_TRUE(Record.WaitForEvent(Gone(Id)));
    Expected.push_back(Gone(Id));
    EXPECT_THAT(Record.EventsOf(Id), ElementsAreArray(Expected));
}

INSTANTIATE_TEST_SUITE_P(Scripts, GnomeShellEnabled,
                         testing::Values(TTitleScript{"ChangesToTheTextAndBack", Plain, {Watched, Plain}},
                                         TTitleScript{"OpensShowingTheText", Watched, {}}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST(GnomeShellEnabledSession, AWindowThereBeforeIsReportedAtItsNextChangeOnly) {
    TRecord Earlier, Later;
    TRunningSource EarlierSource(Earlier);
    TTitleWindow Window(Watched);
    const auto Id = Earlier.WaitForWindowTitled(Watched);
    ASSERT_NE(Id, 0u);

    TRunningSource LaterSource(Later);
    Window.SetTitle(Plain);
    ASSERT_TRUE(Earlier.WaitForEvent(Titled(Id, Plain)));
    ASSERT_TRUE(Later.WaitForEvent(Titled(Id, Plain)));
    EXPECT_THAT(Later.EventsOf(Id), ElementsAre(Titled(Id, Plain)));
}

// Nudgekit's own windows are never reported; here the skipped process stands in for it.
TEST(GnomeShellEnabledSession, WindowsOfTheSkippedProcessAreNotReported) {
    TTitleWindow Skipped(Plain);
    TRecord All, Record;
    TRunningSource AllSource(All);
    TRunningSource Source(Record, Skipped.Process());
    TTitleWindow Other(Plain);
    const auto OtherId = Record.WaitForWindowTitled(Plain);
    ASSERT_NE(OtherId, 0u);

    // Once a source that skips nothing has Skipped's change, the shell has sent it; the bus keeps the
    // extension's signals in order, so it would reach Record before Other's later change.
    Skipped.SetTitle(Watched);
    ASSERT_NE(All.WaitForWindowTitled(Watched), 0u);
    Other.SetTitle(Watched);
    ASSERT_TRUE(Record.WaitForEvent(Titled(OtherId, Watched)));
    // Windows of earlier tests may still be going; no other window has a title to report.
    std::vector<TEvent> Titles;
    for (const auto& Event : Record.EventsSoFar())
        if (!Event.Gone)
            Titles.push_back(Event);
    EXPECT_THAT(Titles, ElementsAre(Titled(OtherId, Plain), Titled(OtherId, Watched)));
}

TEST(GnomeShellEnabledSession, WatchingPausesWhileTheExtensionIsOffAndGoesOnAfter) {
    TRecord Record;
    TRunningSource Source(Record);
    TTitleWindow Window(Plain);
    const auto Id = Record.WaitForWindowTitled(Plain);
    ASSERT_NE(Id, 0u);

    ASSERT_TRUE(CallShellExtensions("DisableExtension"));
    ASSERT_TRUE(Record.WaitForEvent(Gone(Id)));
    ASSERT_TRUE(Record.WaitUntil([](TRecord& R) { return !R.Notices.empty(); }));
    ASSERT_TRUE(CallShellExtensions("EnableExtension"));
    ASSERT_TRUE(Record.WaitUntil([](TRecord& R) { return R.Notices.size() == 2; }));
    EXPECT_THAT(Record.NoticesSoFar(),
                ElementsAre(GnomeShellTexts::WindowsLost, GnomeShellTexts::WindowsBack));

    Window.SetTitle(Watched);
    ASSERT_TRUE(Record.WaitForEvent(Titled(Id, Watched)));
    EXPECT_THAT(Record.EventsOf(Id), ElementsAre(Titled(Id, Plain), Gone(Id), Titled(Id, Watched)));
}

// Window titles are private: the extension addresses each signal to its subscriber, so a client that
// listens to the bus (here a monitor, which sees every message) finds no broadcast title, and another
// client's GetWindows is refused.
TEST(GnomeShellEnabledSession, TitlesGoToTheSubscriberAloneAndOtherClientsLearnNothing) {
    TBusMonitor Monitor;
    TRecord Record;
    TRunningSource Source(Record);
    TTitleWindow Window(Watched);
    ASSERT_NE(Record.WaitForWindowTitled(Watched), 0u);
    ASSERT_TRUE(Monitor.WaitUntil([](const std::vector<TBusMonitor::TSeen>& Seen) {
        return std::any_of(Seen.begin(), Seen.end(),
                           [](const auto& Signal) { return Signal.Title == Watched; });
    }));
    for (const auto& Signal : Monitor.Seen)
        EXPECT_NE(Signal.Destination, "") << Signal.Member << " \"" << Signal.Title << "\" was broadcast.";

    const auto Other = sdbus::createSessionBusConnection();
    const auto Extension = sdbus::createProxy(*Other, GnomeShellBus::BusName, GnomeShellBus::ObjectPath);
    try {
        std::vector<sdbus::Struct<std::uint64_t, std::string, std::uint32_t>> Rows;
        Extension->callMethod("GetWindows").onInterface(GnomeShellBus::Interface).storeResultsTo(Rows);
        ADD_FAILURE() << "Another client's GetWindows was answered with " << Rows.size() << " windows.";
    } catch (const sdbus::Error& Error) {
        EXPECT_EQ(Error.getName(), "org.freedesktop.DBus.Error.AccessDenied");
    }
}

// While the extension is off, any program can take its name; the source listens only to GNOME Shell's own
// connection, and picks up the extension once it has the name.
TEST(GnomeShellDisabledSession, AnotherProgramHoldingTheExtensionsNameIsNotHeard) {
    TImpostor Impostor;
    TRecord Record;
    {
        TRunningSource Source(Record);
        Impostor.SayTitle(Watched);
        Impostor.Leave();
        ASSERT_TRUE(CallShellExtensions("EnableExtension"));
        // The bus keeps the order of what it sends the source: the impostor's title came before the
        // extension's name.
        ASSERT_TRUE(Record.WaitUntil([](TRecord& R) { return !R.Notices.empty(); }));
        EXPECT_THAT(Record.NoticesSoFar(), ElementsAre(GnomeShellTexts::WindowsBack));
        EXPECT_THAT(Record.EventsSoFar(), IsEmpty());
        EXPECT_EQ(Impostor.Calls, 0);

        // Off again, as the other tests of this session expect it: once the source has seen the name go, so
        // has the bus.
        ASSERT_TRUE(CallShellExtensions("DisableExtension"));
        ASSERT_TRUE(Record.WaitUntil([](TRecord& R) { return R.Notices.size() == 2; }));
    }
    EXPECT_EQ(ProbeGnomeShell().State, gsDisabled);
}

TEST(GnomeShellDisabledSession, SetUpTurnsTheExtensionOnAndWatchingProceeds) {
    EXPECT_EQ(ProbeGnomeShell().State, gsDisabled);
    EXPECT_EQ(GnomeExtensionStateText(gsDisabled), GnomeShellTexts::ExtensionDisabled);
    TRecord Record;
    TRunningSource Source(Record);

    const auto Result = SetUpGnomeSupport(NUDGEKIT_BINARY_DIR);
    EXPECT_EQ(Result.Outcome, soEnabled);
    ASSERT_TRUE(Record.WaitUntil([](TRecord& R) { return !R.Notices.empty(); }));
    EXPECT_THAT(Record.NoticesSoFar(), ElementsAre(GnomeShellTexts::WindowsBack));

    TTitleWindow Window(Watched);
    EXPECT_NE(Record.WaitForWindowTitled(Watched), 0u);
    EXPECT_EQ(ProbeGnomeShell().State, gsActive);
}

TEST(GnomeShellMissingSession, SetUpInstallsTheExtensionForTheNextLogin) {
    const auto Probe = ProbeGnomeShell();
    EXPECT_EQ(Probe.State, gsMissing);
    EXPECT_EQ(Probe.ShellMajorVersion, 43);

    const auto Result = SetUpGnomeSupport(NUDGEKIT_BINARY_DIR);
    EXPECT_EQ(Result.Outcome, soNeedsNewLogin);
    EXPECT_EQ(Result.Sentence, GnomeShellTexts::SetUpNeedsNewLogin);
    const auto Installed = UserGnomeExtensionsFolder() / GnomeShellBus::ExtensionUuid;
    for (const char* File : {"metadata.json", "extension.js", "windowTitles.js"})
        EXPECT_TRUE(std::filesystem::is_regular_file(Installed / File)) << File;
}

} // namespace
