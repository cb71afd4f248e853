#include "platform/kwin/KWinTitleSource.h"

#include "common/TextEncoding.h"
#include "platform/kwin/KWinBus.h"
#include "platform/kwin/KWinScript.h"

#include <sdbus-c++/sdbus-c++.h>

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <unordered_map>

namespace {

using std::chrono::steady_clock;

// KWin reads the script's file in the background before it runs it; on a busy machine that can take a while.
constexpr auto ListeningBound = std::chrono::seconds(30);
constexpr auto CallBound = std::chrono::seconds(10);
constexpr auto UnloadBound = std::chrono::seconds(3);
// KWin tells nobody when a script is unloaded, so it is asked this often whether ours still runs.
constexpr auto ScriptCheckInterval = std::chrono::seconds(5);

const std::string CannotWatch = "Nudgekit cannot watch the windows of KDE Plasma: ";
const std::string Stopped = "Stopped watching the windows of KDE Plasma: ";

// One run of the script inside KWin, and the callback object it reports to. Lives on Run's thread, which is
// the only one that touches the bus connection.
class TKWinWatch {
public:
    TKWinWatch(ITitleSink& Sink, pid_t OwnProcess) : Sink(Sink), OwnProcess(OwnProcess) {}

    ~TKWinWatch() {
        // A script left loaded would keep calling a name that is gone, and block the next load of its name.
        if (!ScriptLoaded || KWinGone)
            return;
        try {
            UnloadScript(ScriptName, UnloadBound);
        } catch (...) {
        }
    }

    TKWinWatch(const TKWinWatch&) = delete;
    TKWinWatch& operator=(const TKWinWatch&) = delete;

    // Returns our unique bus name once the script is loaded and started.
    std::string Start() {
        try {
            Connection = sdbus::createSessionBusConnection();
        } catch (const sdbus::Error& Error) {
            throw ETitleWatchUnavailable(CannotWatch + "the session bus cannot be reached (" +
                                         Error.getMessage() + ").");
        }
        try {
            Connection->setMethodCallTimeout(CallBound);
            WatchKWinOwner();
            ExportCallback();
            LoadScript();
        } catch (const ETitleWatchUnavailable&) {
            throw;
        } catch (const sdbus::Error& Error) {
            throw ETitleWatchUnavailable(CannotWatch + "KWin did not answer on the session bus (" +
                                         Error.getMessage() + ").");
        } catch (const std::runtime_error& Error) {
            throw ETitleWatchUnavailable(Error.what());
        }
        return Connection->getUniqueName();
    }

    // Handles the script's calls until the wake-up pipe becomes readable.
    void Loop(int WakeRead, const std::function<void()>& OnListening) {
        const auto ListeningDeadline = steady_clock::now() + ListeningBound;
        bool ListeningAnnounced = false;
        auto NextCheck = steady_clock::now() + ScriptCheckInterval;
        while (true) {
            ProcessPending();
            if (Listening && !ListeningAnnounced) {
                ListeningAnnounced = true;
                OnListening();
            }
            if (ListeningAnnounced && steady_clock::now() >= NextCheck) {
                CheckScriptLoaded();
                NextCheck = steady_clock::now() + ScriptCheckInterval;
            }
            const auto Poll = PollData();
            int Timeout = Poll.getPollTimeout();
            if (ListeningAnnounced) {
                const auto Left =
                    std::chrono::ceil<std::chrono::milliseconds>(NextCheck - steady_clock::now());
                const int UntilCheck = static_cast<int>(std::max<std::int64_t>(Left.count(), 0));
                Timeout = Timeout < 0 ? UntilCheck : std::min(Timeout, UntilCheck);
            } else {
                const auto Left =
                    std::chrono::ceil<std::chrono::milliseconds>(ListeningDeadline - steady_clock::now());
                if (Left.count() <= 0)
                    throw ETitleWatchUnavailable(CannotWatch +
                                                 "KWin loaded Nudgekit's window-title script but "
                                                 "did not run it. Start watching again.");
                Timeout = Timeout < 0 ? static_cast<int>(Left.count())
                                      : std::min(Timeout, static_cast<int>(Left.count()));
            }
            pollfd Fds[2] = {{Poll.fd, Poll.events, 0}, {WakeRead, POLLIN, 0}};
            if (poll(Fds, 2, Timeout) < 0 && errno != EINTR)
                throw ETitleWatchUnavailable(Stopped + "waiting for the session bus failed (" +
                                             std::strerror(errno) + ").");
            if (Fds[1].revents != 0)
                return;
        }
    }

private:
    struct TWindow {
        std::uint64_t Handle = 0;
        std::string Title;
    };

    void WatchKWinOwner() {
        // Subscribed before the owner is asked for, so a KWin that leaves in between is not missed.
        OwnerWatch =
            Connection->addMatch(std::string("type='signal',sender='") + BusDaemon::Name + "',path='" +
                                     BusDaemon::Path + "',interface='" + BusDaemon::Interface +
                                     "',member='NameOwnerChanged',arg0='" + KWin::Name + "'",
                                 [this](sdbus::Message& Message) {
                                     std::string Name, OldOwner, NewOwner;
                                     Message >> Name >> OldOwner >> NewOwner;
                                     if (NewOwner != KWinName)
                                         KWinGone = true;
                                 });
        const auto Bus = sdbus::createProxy(*Connection, BusDaemon::Name, BusDaemon::Path);
        try {
            Bus->callMethod("GetNameOwner")
                .onInterface(BusDaemon::Interface)
                .withArguments(KWin::Name)
                .storeResultsTo(KWinName);
        } catch (const sdbus::Error&) {
            throw ETitleWatchUnavailable(CannotWatch + "KWin is not running on this session's bus.");
        }
    }

    void ExportCallback() {
        Callback = sdbus::createObject(*Connection, TitleCallback::Path);
        Callback->registerMethod(TitleCallback::Interface, "Listening", "", "",
                                 [this](sdbus::MethodCall Call) {
                                     Answer(Call, [this](sdbus::MethodCall&) { Listening = true; });
                                 });
        Callback->registerMethod(TitleCallback::Interface, "Title", "sss", "",
                                 [this](sdbus::MethodCall Call) {
                                     Answer(Call, [this](sdbus::MethodCall& Arguments) {
                                         std::string Id, Caption, Pid;
                                         Arguments >> Id >> Caption >> Pid;
                                         OnTitle(Id, Caption, Pid);
                                     });
                                 });
        Callback->registerMethod(TitleCallback::Interface, "Gone", "s", "", [this](sdbus::MethodCall Call) {
            Answer(Call, [this](sdbus::MethodCall& Arguments) {
                std::string Id;
                Arguments >> Id;
                OnGone(Id);
            });
        });
        Callback->finishRegistration();
    }

    // Any program of this user can call our object, so only KWin's own connection is heard. A failure of
    // ours is kept for Run's loop to throw, not turned into an error reply that KWin would ignore.
    template <typename THandler> void Answer(sdbus::MethodCall& Call, THandler Handler) {
        if (Call.getSender() != KWinName)
            throw sdbus::Error("org.freedesktop.DBus.Error.AccessDenied",
                               "Only KWin may report window titles to Nudgekit.");
        try {
            Handler(Call);
        } catch (const sdbus::Error&) {
            throw;
        } catch (...) {
            if (!Failure)
                Failure = std::current_exception();
        }
        Call.createReply().send();
    }

    void OnTitle(const std::string& Id, const std::string& Caption, const std::string& PidText) {
        long long Pid = 0;
        const auto [End, Error] = std::from_chars(PidText.data(), PidText.data() + PidText.size(), Pid);
        if (Error == std::errc() && End == PidText.data() + PidText.size() && Pid == OwnProcess)
            return;
        auto [Entry, IsNew] = Windows.try_emplace(Id);
        if (IsNew)
            Entry->second.Handle = NextHandle++;
        else if (Entry->second.Title == Caption)
            return; // the same title set again is no change
        Entry->second.Title = Caption;
        Sink.TitleChanged(Entry->second.Handle, Utf8ToUtf16(Caption));
    }

    void OnGone(const std::string& Id) {
        const auto Entry = Windows.find(Id);
        if (Entry == Windows.end())
            return;
        const std::uint64_t Handle = Entry->second.Handle;
        Windows.erase(Entry);
        Sink.WindowGone(Handle);
    }

    void LoadScript() {
        const std::string Unique = Connection->getUniqueName();
        ScriptName = KWinScriptName(Unique);
        Scripting = sdbus::createProxy(*Connection, KWin::Name, KWin::ScriptingPath);
        UnloadOrphanedScripts(Unique);
        ScriptFile.emplace(Unique, KWinTitleScript(Unique));
        std::int32_t Id = -1;
        Scripting->callMethod("loadScript")
            .onInterface(KWin::ScriptingInterface)
            .withArguments(ScriptFile->Path(), ScriptName)
            .storeResultsTo(Id);
        if (Id < 0)
            throw ETitleWatchUnavailable(CannotWatch +
                                         "KWin refused to load Nudgekit's window-title script.");
        ScriptLoaded = true;
        RunScript(Id);
    }

    // KWin 6 puts a loaded script at /Scripting/Script<id>, KWin 5.27 at /<id>. Starting every loaded
    // script through /Scripting is the last resort, since it also reads KWin's own list of scripts again.
    void RunScript(std::int32_t Id) {
        for (const std::string& Path :
             {std::string(KWin::ScriptingPath) + "/Script" + std::to_string(Id), "/" + std::to_string(Id)}) {
            try {
                sdbus::createProxy(*Connection, KWin::Name, Path)
                    ->callMethod("run")
                    .onInterface(KWin::ScriptInterface);
                return;
            } catch (const sdbus::Error&) {
            }
        }
        Scripting->callMethod("start").onInterface(KWin::ScriptingInterface);
    }

    void UnloadScript(const std::string& Name, std::chrono::microseconds Bound) {
        bool Unloaded = false;
        Scripting->callMethod("unloadScript")
            .onInterface(KWin::ScriptingInterface)
            .withTimeout(Bound)
            .withArguments(Name)
            .storeResultsTo(Unloaded);
    }

    // A copy that crashed left its script loaded, calling a name that is gone; its file tells us the name.
    // The scripts of copies still on the bus are theirs, and left alone.
    void UnloadOrphanedScripts(const std::string& Unique) {
        const auto Bus = sdbus::createProxy(*Connection, BusDaemon::Name, BusDaemon::Path);
        for (const auto& File : FindKWinScriptFiles()) {
            if (File.BusName == Unique)
                continue;
            bool HasOwner = true;
            Bus->callMethod("NameHasOwner")
                .onInterface(BusDaemon::Interface)
                .withArguments(File.BusName)
                .storeResultsTo(HasOwner);
            if (HasOwner)
                continue;
            UnloadScript(KWinScriptName(File.BusName), CallBound);
            unlink(File.Path.c_str());
        }
    }

    // Asked without waiting: the answer comes through ProcessPending. A script that is gone (another
    // program unloaded it) leaves us blind, which watching must not hide.
    void CheckScriptLoaded() {
        if (ScriptCheck)
            return;
        ScriptCheck = true;
        Scripting->callMethodAsync("isScriptLoaded")
            .onInterface(KWin::ScriptingInterface)
            .withTimeout(CallBound)
            .withArguments(ScriptName)
            .uponReplyInvoke([this](const sdbus::Error* Error, bool Loaded) {
                ScriptCheck = false;
                if (Error || Loaded || Failure)
                    return;
                ScriptLoaded = false;
                Failure = std::make_exception_ptr(ETitleWatchUnavailable(
                    Stopped + "KWin no longer runs Nudgekit's window-title script (another program unloaded "
                              "it). Start watching again."));
            });
    }

    void ProcessPending() {
        bool More = true;
        while (More) {
            try {
                More = Connection->processPendingRequest();
            } catch (const sdbus::Error& Error) {
                throw ETitleWatchUnavailable(Stopped + "the connection to the session bus was lost (" +
                                             Error.getMessage() + ").");
            }
            if (Failure)
                std::rethrow_exception(Failure);
            if (KWinGone)
                throw ETitleWatchUnavailable(Stopped + "KWin left the session bus. Start watching again once "
                                                       "KDE Plasma is back.");
        }
    }

    sdbus::IConnection::PollData PollData() {
        try {
            return Connection->getEventLoopPollData();
        } catch (const sdbus::Error& Error) {
            throw ETitleWatchUnavailable(Stopped + "the connection to the session bus was lost (" +
                                         Error.getMessage() + ").");
        }
    }

    ITitleSink& Sink;
    const pid_t OwnProcess;
    // Declared first, so the proxies, the object and the match that use it go before it does.
    std::unique_ptr<sdbus::IConnection> Connection;
    sdbus::Slot OwnerWatch;
    std::unique_ptr<sdbus::IObject> Callback;
    std::unique_ptr<sdbus::IProxy> Scripting;
    std::optional<TPrivateScriptFile> ScriptFile;
    std::string ScriptName;
    std::string KWinName;
    bool ScriptLoaded = false;
    bool ScriptCheck = false; // an isScriptLoaded is on its way
    bool Listening = false;
    bool KWinGone = false;
    std::exception_ptr Failure;
    // The script's ids (per run of it) to our handles.
    std::unordered_map<std::string, TWindow> Windows;
    std::uint64_t NextHandle = 1;
};

} // namespace

TKWinTitleSource::TKWinTitleSource(pid_t OwnProcess) : OwnProcess(OwnProcess) {}

TKWinTitleSource::~TKWinTitleSource() = default;

void TKWinTitleSource::Run(ITitleSink& Sink, const std::function<void()>& OnListening) {
    if (Stop.Woken())
        return;
    TKWinWatch Watch(Sink, OwnProcess);
    const std::string Name = Watch.Start();
    {
        std::lock_guard Lock(Mutex);
        UniqueName = Name;
    }
    Watch.Loop(Stop.Fd(), OnListening);
}

void TKWinTitleSource::RequestStop() noexcept {
    Stop.Wake();
}

std::string TKWinTitleSource::BusName() const {
    std::lock_guard Lock(Mutex);
    return UniqueName;
}
