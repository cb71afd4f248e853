#include "support/FakeNotifications.h"

#include "platform/freedesktop/NotificationsBus.h"

#include <sdbus-c++/sdbus-c++.h>

#include <signal.h>

#include <cstring>
#include <map>

TPrivateBus::TPrivateBus() {
    Output = popen("exec dbus-daemon --session --nofork --print-address=1 --print-pid=1 2>/dev/null", "r");
    if (!Output)
        return;
    char Line[512];
    if (std::fgets(Line, sizeof Line, Output))
        Address = std::string(Line, std::strcspn(Line, "\n"));
    if (std::fgets(Line, sizeof Line, Output))
        Pid = static_cast<pid_t>(std::stol(Line));
}

TPrivateBus::~TPrivateBus() {
    if (Pid > 0)
        kill(Pid, SIGTERM);
    if (Output)
        pclose(Output);
}

TFakeNotifications::TFakeNotifications(bool Answers)
    : Connection(sdbus::createSessionBusConnection(NotificationsBus::Name)) {
    Object = sdbus::createObject(*Connection, NotificationsBus::Path);
    Object->registerMethod("Notify")
        .onInterface(NotificationsBus::Interface)
        .implementedAs([this](const std::string& App, std::uint32_t Replaces, const std::string&,
                              const std::string& Summary, const std::string& Body,
                              const std::vector<std::string>&, const std::map<std::string, sdbus::Variant>&,
                              std::int32_t) {
            std::lock_guard Lock(Mutex);
            Calls.push_back({App, Replaces, Summary, Body, NextId});
            Changed.notify_all();
            return NextId++;
        });
    Object->finishRegistration();
    if (Answers)
        Connection->enterEventLoopAsync();
}

TFakeNotifications::~TFakeNotifications() {
    Connection->leaveEventLoop();
}

bool TFakeNotifications::WaitForCalls(std::size_t Count, std::chrono::milliseconds Timeout) {
    std::unique_lock Lock(Mutex);
    return Changed.wait_for(Lock, Timeout, [&] { return Calls.size() >= Count; });
}

std::vector<TNotifyCall> TFakeNotifications::Received() {
    std::lock_guard Lock(Mutex);
    return Calls;
}

std::vector<std::string> TFakeNotifications::Texts() {
    std::vector<std::string> Found;
    for (const TNotifyCall& Call : Received())
        Found.push_back((Call.Replaces != 0 ? "+" : "") + Call.Summary);
    return Found;
}
