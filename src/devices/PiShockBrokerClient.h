#pragma once

#include "devices/DeviceState.h"
#include "devices/PiShockBrokerConnection.h"
#include "devices/ServiceEndpoint.h"
#include "devices/StimulusDevice.h"
#include "devices/StopSignal.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

// The client's clock and waits, with the product's values as defaults; tests run them scaled down.
struct TPiShockTimings {
    // The wait after the first connection problem of a run; it doubles with each further problem, up to
    // MaxReconnectDelay, and returns here after any non-error reply.
    std::chrono::milliseconds FirstReconnectDelay{1000};
    std::chrono::milliseconds MaxReconnectDelay{30000};
    // A command still queued while there is no connection fails once it is older than this.
    std::chrono::milliseconds QueueExpiry{10000};
    // The broker counts as not replying when the oldest message sent has waited longer than this.
    std::chrono::milliseconds ReplyTimeout{5000};
    // A PING goes out when nothing was sent for this long.
    std::chrono::milliseconds IdlePingInterval{20000};
    TPiShockConnectionTimings Connection;
};

// The wait after the next connection problem, given the wait after this one.
std::chrono::milliseconds NextReconnectDelay(std::chrono::milliseconds Delay, const TPiShockTimings& Timings);

inline constexpr const char* PiShockPingText = R"({"Operation":"PING"})";

// The one thread that talks to the PiShock broker for a device. Any number of threads hand it commands
// through Send and block until the broker answered; it keeps the connection alive with PINGs, notices a
// broker that stopped replying and reconnects in the background with growing delays. Trouble that no
// waiting caller will hear of goes to the connection-problem handler, once per run of problems.
//
// Replies carry no request id: the oldest message still awaiting a reply receives the next reply.
//
// The state handler hears of each change of the connection on the client thread, from the first attempt on
// (so possibly before the constructor returns) until the destructor returns: "Connecting..." as an
// attempt begins, "Connected to the PiShock broker" once the broker answered on it, and "Not connected:
// <reason>; trying again in <the wait> s" after each problem.
//
// The thread sleeps until it has something to do: a command, a message from the broker, the moment a PING
// is due, a reply is overdue, a queued command expires or a reconnect delay ends, or the stop request.
class TPiShockBrokerClient {
public:
    using TClock = std::chrono::steady_clock;

    // The thread starts at once and begins by connecting.
    TPiShockBrokerClient(std::string Username, std::string ApiKey,
                         TConnectionProblemHandler ConnectionProblemHandler,
                         ServiceEndpoint Endpoint = PiShockBrokerEndpoint(), TPiShockTimings Timings = {},
                         TDeviceStateHandler StateHandler = {});
    // Ends the thread, cutting a connection attempt short, and fails every waiting command with "The PiShock
    // connection was closed".
    ~TPiShockBrokerClient();
    TPiShockBrokerClient(const TPiShockBrokerClient&) = delete;
    TPiShockBrokerClient& operator=(const TPiShockBrokerClient&) = delete;

    // Blocks until the broker has accepted the command; raises EPiShockError with the reason otherwise.
    void Send(const std::string& Text);
    // The same without waiting: Done hears the outcome on the client thread, with nothing when the broker
    // accepted the command, else the EPiShockError. Done must return soon and must not call back into the
    // client.
    void Queue(const std::string& Text, std::function<void(std::exception_ptr Failure)> Done);

private:
    // One caller's command; it lives on the caller's stack until its outcome is known.
    class TCommand {
    public:
        TCommand(std::string Text, TClock::time_point CreatedAt)
            : Text(std::move(Text)), CreatedAt(CreatedAt) {}
        // A queued command, which owns itself and ends with its outcome.
        TCommand(std::string Text, TClock::time_point CreatedAt, std::function<void(std::exception_ptr)> Done)
            : Text(std::move(Text)), CreatedAt(CreatedAt), Done(std::move(Done)) {}

        void Succeed();
        // Fate: NotSent for a command the broker never got or refused.
        void Fail(const std::string& Message, EStimulusFate Fate);
        // Waits without a time limit (the client thread's rules end every wait); raises when it failed.
        void WaitFor();

        const std::string Text;
        const TClock::time_point CreatedAt;

    private:
        std::mutex DoneLock;
        std::condition_variable DoneChanged;
        std::function<void(std::exception_ptr)> Done;
        bool Finished = false;
        bool Failed = false;
        std::string ErrorMessage;
        EStimulusFate FailedFate = EStimulusFate::MayHaveArrived;
    };

    struct TInFlightMessage {
        TCommand* Command; // null for a PING
        TClock::time_point SentAt;
    };

    void Execute();
    void RunPass();
    void Connect();
    void CloseConnection();
    void SendMessage(const std::string& Text, TCommand* Command);
    void SendQueuedCommands();
    void PingIfIdle();
    void HandleReply(const TReply& Reply);
    void CheckReplyTimeout();
    void HandleConnectionProblem(const std::string& Message);
    void ExpireQueuedCommands();
    bool FailInFlight(const std::string& Text);
    void FailAll(const std::string& Text);
    void ReportProblem(const std::string& Text);
    void ReportState(TDeviceStateKind Kind, const std::string& Text);
    void Pause();
    TClock::time_point NextDeadlineWhileConnected() const;

    TCommand* TryPeekCommand();
    void RemoveFirstCommand();
    bool HasQueuedCommands() { return TryPeekCommand() != nullptr; }

    const std::string Username;
    const std::string ApiKey;
    const TConnectionProblemHandler ConnectionProblemHandler;
    const TDeviceStateHandler StateHandler;
    const ServiceEndpoint Endpoint;
    const TPiShockTimings Timings;

    // Set by the destructor; it ends a reconnect pause, a host name lookup and a connection attempt.
    TStopSignal Stop;

    // Lock guards Commands, CommandQueued and CurrentConnection: a caller that queues a command wakes the
    // connection's receive wait or the reconnect pause, so the command goes out (or its expiry is planned)
    // at once.
    std::mutex Lock;
    std::condition_variable Wakeup;
    std::deque<TCommand*> Commands;
    bool CommandQueued = false;
    TPiShockBrokerConnection* CurrentConnection = nullptr;

    // Only the client thread touches these.
    std::deque<TInFlightMessage> InFlight;
    std::unique_ptr<TPiShockBrokerConnection> Connection;
    bool ConnectionConfirmed = false;
    bool ProblemReported = false;
    std::string LastError;
    std::optional<TDeviceState> LastState;
    TClock::time_point LastSendTime{};
    TClock::time_point NextConnectTime{};
    std::chrono::milliseconds ReconnectDelay;

    // Last, so that everything above exists before the thread starts and outlives it.
    std::thread Thread;
};
