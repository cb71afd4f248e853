#pragma once

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace sdbus {
class IConnection;
class IObject;
} // namespace sdbus

// A session bus of the test's own (a dbus-daemon it starts), for as long as the object lives. Address is
// empty when dbus-daemon could not start.
class TPrivateBus {
public:
    TPrivateBus();
    ~TPrivateBus();
    TPrivateBus(const TPrivateBus&) = delete;
    TPrivateBus& operator=(const TPrivateBus&) = delete;

    std::string Address;

private:
    std::FILE* Output = nullptr;
    pid_t Pid = 0;
};

struct TNotifyCall {
    std::string App;
    std::uint32_t Replaces = 0;
    std::string Summary;
    std::string Body;
    std::uint32_t Id = 0;
};

// The freedesktop notification service as the desktop runs it, on the session bus that
// DBUS_SESSION_BUS_ADDRESS names, recording every Notify. One that does not answer owns the name but never
// reads its messages.
class TFakeNotifications {
public:
    explicit TFakeNotifications(bool Answers = true);
    ~TFakeNotifications();
    TFakeNotifications(const TFakeNotifications&) = delete;
    TFakeNotifications& operator=(const TFakeNotifications&) = delete;

    bool WaitForCalls(std::size_t Count, std::chrono::milliseconds Timeout = std::chrono::seconds(10));
    std::vector<TNotifyCall> Received();
    // The summaries, "+" before one that named the notice it replaces.
    std::vector<std::string> Texts();

private:
    std::unique_ptr<sdbus::IConnection> Connection;
    std::unique_ptr<sdbus::IObject> Object;
    std::mutex Mutex;
    std::condition_variable Changed;
    std::vector<TNotifyCall> Calls;
    std::uint32_t NextId = 41;
};
