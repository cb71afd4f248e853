#include "platform/gnome/GnomeShellTitleSource.h"

#include "common/TextEncoding.h"
#include "platform/gnome/GnomeShellBus.h"
#include "platform/gnome/GnomeShellTexts.h"

#include <sdbus-c++/sdbus-c++.h>

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <exception>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

const std::string BusName = GnomeShellBus::BusName;
const std::string ShellName = "org.gnome.Shell";
const std::string Interface = GnomeShellBus::Interface;
// Bounds a call to a shell that hangs, so that a stop is not held up for the bus's default 25 seconds.
constexpr auto CallTimeout = std::chrono::seconds(5);
using TWindowRow = sdbus::Struct<std::uint64_t, std::string, std::uint32_t>;

// One run of the source: the bus connection, the windows known from the extension's current owner, and
// that owner. Lives on Run's thread only.
class TGnomeWatch {
public:
    TGnomeWatch(ITitleSink& Sink, std::uint32_t SkippedPid) : Sink(Sink), SkippedPid(SkippedPid) {
        try {
            Connection = sdbus::createSessionBusConnection();
        } catch (const sdbus::Error&) {
            throw ETitleWatchUnavailable(GnomeShellTexts::NoSessionBus);
        }
    }

    // Subscribes before asking who owns the names, so that no change falls between the two.
    void Start() {
        for (const std::string& Name : {BusName, ShellName})
            OwnerSlots.push_back(Connection->addMatch(
                "type='signal',sender='org.freedesktop.DBus',interface='org.freedesktop.DBus',"
                "member='NameOwnerChanged',arg0='" +
                    Name + "'",
                [this](sdbus::Message& Message) { Guarded([&] { OnOwnerChanged(Message); }); }));
        // The extension addresses its signals to us alone; the sender is checked again below, since a signal
        // can still be queued from an owner that has just gone.
        SignalSlot =
            Connection->addMatch("type='signal',sender='" + BusName + "',interface='" + Interface +
                                     "',path='" + GnomeShellBus::ObjectPath + "'",
                                 [this](sdbus::Message& Message) { Guarded([&] { OnSignal(Message); }); });
        ExtensionOwner = OwnerOf(BusName);
        ShellOwner = OwnerOf(ShellName);
        AttachIfTheShellsOwn();
    }

    // Handles what has arrived, then waits for the bus or the stop pipe. Returns false once stopped.
    bool Step(int StopFd) {
        while (Connection->processPendingRequest())
            RethrowFailure();
        RethrowFailure();
        const auto Poll = Connection->getEventLoopPollData();
        pollfd Fds[2] = {{Poll.fd, Poll.events, 0}, {StopFd, POLLIN, 0}};
        if (poll(Fds, 2, TimeoutMs(Poll.timeout_usec)) < 0 && errno != EINTR)
            throw ETitleWatchUnavailable(GnomeShellTexts::NoSessionBus);
        return (Fds[1].revents & POLLIN) == 0;
    }

private:
    static int TimeoutMs(std::uint64_t AbsoluteUsec) {
        if (AbsoluteUsec == UINT64_MAX)
            return -1;
        timespec Now{};
        clock_gettime(CLOCK_MONOTONIC, &Now);
        const auto NowUsec = static_cast<std::uint64_t>(Now.tv_sec) * 1000000u +
                             static_cast<std::uint64_t>(Now.tv_nsec) / 1000u;
        return AbsoluteUsec <= NowUsec ? 0 : static_cast<int>((AbsoluteUsec - NowUsec + 999) / 1000);
    }

    // sd-bus calls the handlers from C: nothing may leave them, so a failure waits for the loop. A signal
    // whose arguments do not read is dropped; it says nothing about the bus.
    template <typename F> void Guarded(F&& Handler) {
        try {
            Handler();
        } catch (const sdbus::Error&) {
        } catch (...) {
            if (!Failure)
                Failure = std::current_exception();
        }
    }

    void RethrowFailure() {
        if (Failure)
            std::rethrow_exception(std::exchange(Failure, nullptr));
    }

    std::string OwnerOf(const std::string& Name) {
        auto Bus = sdbus::createProxy(*Connection, "org.freedesktop.DBus", "/org/freedesktop/DBus");
        bool HasOwner = false;
        Bus->callMethod("NameHasOwner")
            .onInterface("org.freedesktop.DBus")
            .withArguments(Name)
            .storeResultsTo(HasOwner);
        std::string Unique;
        if (HasOwner) {
            try {
                Bus->callMethod("GetNameOwner")
                    .onInterface("org.freedesktop.DBus")
                    .withArguments(Name)
                    .storeResultsTo(Unique);
            } catch (const sdbus::Error&) {
                // gone in between; its NameOwnerChanged follows
            }
        }
        return Unique;
    }

    void OnOwnerChanged(sdbus::Message& Message) {
        std::string Name, Old, New;
        Message >> Name >> Old >> New;
        if (Name == BusName)
            ExtensionOwner = New;
        else if (Name == ShellName)
            ShellOwner = New;
        else
            return;
        if (!Owner.empty() && (Owner != ExtensionOwner || Owner != ShellOwner))
            Detach();
        if (Owner.empty() && AttachIfTheShellsOwn())
            Sink.Notice(GnomeShellTexts::WindowsBack);
    }

    // Any program of the user's can take the extension's name while the extension is away: only the
    // connection that is GNOME Shell itself is listened to.
    bool AttachIfTheShellsOwn() {
        if (ExtensionOwner.empty() || ExtensionOwner != ShellOwner)
            return false;
        return Attach(ExtensionOwner);
    }

    void OnSignal(sdbus::Message& Message) {
        if (Owner.empty() || Message.getSender() != Owner)
            return;
        const auto Member = Message.getMemberName();
        std::uint64_t Id = 0;
        if (Member == "TitleChanged") {
            std::string Title;
            std::uint32_t Pid = 0;
            Message >> Id >> Title >> Pid;
            if (Pid == SkippedPid)
                return;
            const auto Known = Titles.find(Id);
            if (Known != Titles.end() && Known->second == Title)
                return;
            Titles[Id] = Title;
            Sink.TitleChanged(Id, Utf8ToUtf16(Title));
        } else if (Member == "WindowGone") {
            Message >> Id;
            if (Titles.erase(Id) != 0)
                Sink.WindowGone(Id);
        }
    }

    // The windows there now are known but not reported: each is reported at its next change. False when the
    // owner went away meanwhile; its NameOwnerChanged follows.
    bool Attach(const std::string& Unique) {
        auto Extension = sdbus::createProxy(*Connection, Unique, GnomeShellBus::ObjectPath);
        std::vector<TWindowRow> Rows;
        try {
            std::uint32_t Version = 0;
            try {
                sdbus::Variant Value;
                Extension->callMethod("Get")
                    .onInterface("org.freedesktop.DBus.Properties")
                    .withTimeout(CallTimeout)
                    .withArguments(Interface, std::string("Version"))
                    .storeResultsTo(Value);
                Version = Value.get<std::uint32_t>();
            } catch (const sdbus::Error& Error) {
                if (!IsMissingMember(Error))
                    throw;
            }
            if (Version < GnomeShellBus::RequiredVersion)
                throw ETitleWatchUnavailable(GnomeShellTexts::ExtensionTooOld);
            // The extension tells titles only to a subscriber, and follows no window before there is one.
            Extension->callMethod("Subscribe").onInterface(Interface).withTimeout(CallTimeout);
            Extension->callMethod("GetWindows")
                .onInterface(Interface)
                .withTimeout(CallTimeout)
                .storeResultsTo(Rows);
        } catch (const sdbus::Error&) {
            return false;
        }
        Owner = Unique;
        for (const auto& Row : Rows)
            if (Row.get<2>() != SkippedPid)
                Titles[Row.get<0>()] = Row.get<1>();
        return true;
    }

    // An extension that predates a member answers that it has no such member.
    static bool IsMissingMember(const sdbus::Error& Error) {
        const auto& Name = Error.getName();
        return Name == "org.freedesktop.DBus.Error.UnknownProperty" ||
               Name == "org.freedesktop.DBus.Error.InvalidArgs" ||
               Name == "org.freedesktop.DBus.Error.UnknownInterface" ||
               Name == "org.freedesktop.DBus.Error.UnknownMethod" ||
               Name == "org.freedesktop.DBus.Error.UnknownObject";
    }

    // Window handles belong to one run of the shell: a restarted shell hands them out again.
    void Detach() {
        Owner.clear();
        for (const auto& [Id, Title] : Titles)
            Sink.WindowGone(Id);
        Titles.clear();
        Sink.Notice(GnomeShellTexts::WindowsLost);
    }

    ITitleSink& Sink;
    const std::uint32_t SkippedPid;
    std::unique_ptr<sdbus::IConnection> Connection;
    std::vector<sdbus::Slot> OwnerSlots;
    sdbus::Slot SignalSlot;
    std::string ExtensionOwner; // who owns the extension's name, and who owns GNOME Shell's
    std::string ShellOwner;
    std::string Owner; // the attached extension's unique name (the shell's); empty while it is away
    std::unordered_map<std::uint64_t, std::string> Titles;
    std::exception_ptr Failure;
};

} // namespace

TGnomeShellTitleSource::TGnomeShellTitleSource(std::uint32_t SkippedProcess)
    : SkippedProcess(SkippedProcess != 0 ? SkippedProcess : static_cast<std::uint32_t>(getpid())) {}

TGnomeShellTitleSource::~TGnomeShellTitleSource() = default;

std::string TGnomeShellTitleSource::Name() const {
    return GnomeShellTexts::SourceName;
}

void TGnomeShellTitleSource::Run(ITitleSink& Sink, const std::function<void()>& OnListening) {
    if (StopRequested)
        return;
    TGnomeWatch Watch(Sink, SkippedProcess);
    try {
        Watch.Start();
    } catch (const sdbus::Error&) {
        throw ETitleWatchUnavailable(GnomeShellTexts::NoSessionBus);
    }
    if (OnListening)
        OnListening();
    try {
        while (!StopRequested && Watch.Step(Stop.Fd())) {
        }
    } catch (const sdbus::Error&) {
        throw ETitleWatchUnavailable(GnomeShellTexts::NoSessionBus);
    }
}

void TGnomeShellTitleSource::RequestStop() noexcept {
    StopRequested = true;
    Stop.Wake();
}
