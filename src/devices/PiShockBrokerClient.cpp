#include "devices/PiShockBrokerClient.h"

#include "devices/PiShockError.h"
#include "devices/ServiceText.h"
#include "platform/ThreadName.h"

#include <exception>

namespace {

const std::string ClosedText = "The PiShock connection was closed";

// Expiry and the reply timeout count from "more than" their limit, so the thread wakes just after it.
constexpr std::chrono::milliseconds JustAfter{1};

} // namespace

std::chrono::milliseconds NextReconnectDelay(std::chrono::milliseconds Delay,
                                             const TPiShockTimings& Timings) {
    const auto Doubled = Delay * 2;
    return Doubled < Timings.MaxReconnectDelay ? Doubled : Timings.MaxReconnectDelay;
}

// The lock is held while notifying: the caller destroys the command as soon as its wait ends, so nothing of
// the command may be touched after the lock is released. A queued command is gone once it told its outcome.
void TPiShockBrokerClient::TCommand::Succeed() {
    if (Done) {
        const auto Tell = std::move(Done);
        delete this;
        Tell(nullptr);
        return;
    }
    std::lock_guard Guard(DoneLock);
    Finished = true;
    DoneChanged.notify_all();
}

void TPiShockBrokerClient::TCommand::Fail(const std::string& Message, EStimulusFate Fate) {
    if (Done) {
        const auto Tell = std::move(Done);
        delete this;
        Tell(std::make_exception_ptr(EPiShockError(Message, Fate)));
        return;
    }
    std::lock_guard Guard(DoneLock);
    Failed = true;
    ErrorMessage = Message;
    FailedFate = Fate;
    Finished = true;
    DoneChanged.notify_all();
}

void TPiShockBrokerClient::TCommand::WaitFor() {
    std::unique_lock Guard(DoneLock);
    DoneChanged.wait(Guard, [this] { return Finished; });
    if (Failed)
        throw EPiShockError(ErrorMessage, FailedFate);
}

TPiShockBrokerClient::TPiShockBrokerClient(std::string Username, std::string ApiKey,
                                           TConnectionProblemHandler ConnectionProblemHandler,
                                           ServiceEndpoint Endpoint, TPiShockTimings Timings,
                                           TDeviceStateHandler StateHandler)
    : Username(std::move(Username)), ApiKey(std::move(ApiKey)),
      ConnectionProblemHandler(std::move(ConnectionProblemHandler)), StateHandler(std::move(StateHandler)),
      Endpoint(std::move(Endpoint)), Timings(Timings), ReconnectDelay(Timings.FirstReconnectDelay),
      Thread([this] { Execute(); }) {}

TPiShockBrokerClient::~TPiShockBrokerClient() {
    // The stop request also ends a reconnect pause and cuts a connection attempt short; aborting the
    // connection ends a receive wait or a write to a broker that stopped reading, so the thread sees the
    // request at once.
    Stop.Request();
    {
        std::lock_guard Guard(Lock);
        Wakeup.notify_all();
        if (CurrentConnection)
            CurrentConnection->Abort();
    }
    Thread.join();
}

void TPiShockBrokerClient::Send(const std::string& Text) {
    TCommand Command(Text, TClock::now());
    {
        std::lock_guard Guard(Lock);
        Commands.push_back(&Command);
        CommandQueued = true;
        Wakeup.notify_all();
        if (CurrentConnection)
            CurrentConnection->Wake();
    }
    Command.WaitFor();
}

void TPiShockBrokerClient::Queue(const std::string& Text, std::function<void(std::exception_ptr)> Done) {
    auto Command = std::make_unique<TCommand>(Text, TClock::now(), std::move(Done));
    std::lock_guard Guard(Lock);
    Commands.push_back(Command.release());
    CommandQueued = true;
    Wakeup.notify_all();
    if (CurrentConnection)
        CurrentConnection->Wake();
}

void TPiShockBrokerClient::Execute() {
    SetCurrentThreadName("nk-pishock");
    while (!Stop.Requested()) {
        try {
            // A pass that failed because the stop request aborted the connection is no connection problem:
            // every command then ends as closed, below.
            try {
                RunPass();
            } catch (const std::exception& Problem) {
                if (!Stop.Requested())
                    HandleConnectionProblem(Problem.what());
            } catch (...) {
                if (!Stop.Requested())
                    HandleConnectionProblem("Unknown error");
            }
        } catch (...) {
            // Only running out of memory gets here; the next pass tries again.
        }
    }
    try {
        CloseConnection();
    } catch (...) {
    }
    FailAll(ClosedText);
}

void TPiShockBrokerClient::RunPass() {
    if (!Connection) {
        ExpireQueuedCommands();
        if (TClock::now() < NextConnectTime) {
            Pause();
            return;
        }
        Connect();
    }
    SendQueuedCommands();
    PingIfIdle();
    TReply Reply;
    if (Connection->ReceiveReply(Reply, NextDeadlineWhileConnected()))
        HandleReply(Reply);
    CheckReplyTimeout();
}

// Sleeps until the next connection attempt is due or the oldest queued command expires, whichever comes
// first; a newly queued command (whose expiry may come earlier) and the stop request end it early.
void TPiShockBrokerClient::Pause() {
    std::unique_lock Guard(Lock);
    auto Until = NextConnectTime;
    if (!Commands.empty())
        Until = std::min(Until, Commands.front()->CreatedAt + Timings.QueueExpiry + JustAfter);
    CommandQueued = false;
    Wakeup.wait_until(Guard, Until, [this] { return CommandQueued || Stop.Requested(); });
}

// The PING falls due, or the oldest message in flight has waited too long: nothing else needs the thread
// before a command or a message arrives.
TPiShockBrokerClient::TClock::time_point TPiShockBrokerClient::NextDeadlineWhileConnected() const {
    auto Until = LastSendTime + Timings.IdlePingInterval;
    if (!InFlight.empty())
        Until = std::min(Until, InFlight.front().SentAt + Timings.ReplyTimeout + JustAfter);
    return Until;
}

void TPiShockBrokerClient::Connect() {
    ReportState(dsConnecting, "Connecting...");
    auto NewConnection =
        std::make_unique<TPiShockBrokerConnection>(Username, ApiKey, Endpoint, Timings.Connection, &Stop);
    {
        std::lock_guard Guard(Lock);
        CurrentConnection = NewConnection.get();
    }
    Connection = std::move(NewConnection);
    ConnectionConfirmed = false;
    // The opening PING leads every connection, so the first reply always answers it.
    SendMessage(PiShockPingText, nullptr);
}

void TPiShockBrokerClient::CloseConnection() {
    {
        std::lock_guard Guard(Lock);
        CurrentConnection = nullptr;
    }
    Connection.reset();
}

void TPiShockBrokerClient::SendMessage(const std::string& Text, TCommand* Command) {
    Connection->Send(Text);
    LastSendTime = TClock::now();
    InFlight.push_back({Command, LastSendTime});
}

void TPiShockBrokerClient::SendQueuedCommands() {
    // A command leaves the queue only once the connection took its text, so one whose send failed goes out
    // on the next connection.
    while (TCommand* Command = TryPeekCommand()) {
        SendMessage(Command->Text, Command);
        RemoveFirstCommand();
    }
}

void TPiShockBrokerClient::PingIfIdle() {
    if (TClock::now() - LastSendTime >= Timings.IdlePingInterval)
        SendMessage(PiShockPingText, nullptr);
}

void TPiShockBrokerClient::HandleReply(const TReply& BrokerReply) {
    if (InFlight.empty())
        return; // nothing awaits it
    // The broker's words go into the log: on one line, cut short, and without the key should it echo it.
    const TReply Reply{BrokerReply.IsError, ServiceText(BrokerReply.Message, ApiKey)};
    const TInFlightMessage Message = InFlight.front();
    InFlight.pop_front();
    if (!Reply.IsError) {
        if (!ConnectionConfirmed)
            ReportState(dsConnected, "Connected to the PiShock broker");
        ConnectionConfirmed = true;
        ProblemReported = false;
        ReconnectDelay = Timings.FirstReconnectDelay;
        if (Message.Command)
            Message.Command->Succeed();
        return;
    }
    if (Message.Command && ConnectionConfirmed) {
        Message.Command->Fail("The PiShock broker rejected the command: " + Reply.Message,
                              EStimulusFate::NotSent);
        return;
    }
    // An error answer to a PING (the opening one in particular) means this connection is no good. A command
    // cannot be answered before the opening PING is; if it ever were, its caller must not wait forever, and
    // which message the answer was for is not sure.
    if (Message.Command) {
        Message.Command->Fail("PiShock connection problem: " + Reply.Message, EStimulusFate::MayHaveArrived);
        ProblemReported = true;
    }
    throw EPiShockError(Reply.Message);
}

void TPiShockBrokerClient::CheckReplyTimeout() {
    if (!InFlight.empty() && TClock::now() - InFlight.front().SentAt > Timings.ReplyTimeout)
        throw EPiShockError("The PiShock broker stopped replying");
}

void TPiShockBrokerClient::HandleConnectionProblem(const std::string& Problem) {
    // A parser's complaint quotes what the broker sent.
    const std::string Message = ServiceText(Problem, ApiKey);
    CloseConnection();
    LastError = Message;
    if (FailInFlight("PiShock connection problem: " + Message))
        ProblemReported = true;
    // Callers still queued will hear of it through their own command if it lasts; the user is told at most
    // once per run of problems.
    if (!ProblemReported && !HasQueuedCommands()) {
        ReportProblem("PiShock connection problem, reconnecting in the background: " + Message);
        ProblemReported = true;
    }
    NextConnectTime = TClock::now() + ReconnectDelay;
    ReportState(dsNotConnected,
                "Not connected: " + Message + "; trying again in " + SecondsText(ReconnectDelay));
    ReconnectDelay = NextReconnectDelay(ReconnectDelay, Timings);
}

void TPiShockBrokerClient::ExpireQueuedCommands() {
    // Commands are queued in the order they were made, so the first young one ends the scan.
    while (TCommand* Command = TryPeekCommand()) {
        if (TClock::now() - Command->CreatedAt <= Timings.QueueExpiry)
            return;
        RemoveFirstCommand();
        ProblemReported = true;
        Command->Fail("Could not reach the PiShock broker in time: " + LastError, EStimulusFate::NotSent);
    }
}

bool TPiShockBrokerClient::FailInFlight(const std::string& Text) {
    bool FailedAny = false;
    while (!InFlight.empty()) {
        const TInFlightMessage Message = InFlight.front();
        InFlight.pop_front();
        if (Message.Command) {
            // Sent already: the broker may have acted on it.
            Message.Command->Fail(Text, EStimulusFate::MayHaveArrived);
            FailedAny = true;
        }
    }
    return FailedAny;
}

void TPiShockBrokerClient::FailAll(const std::string& Text) {
    FailInFlight(Text);
    while (TCommand* Command = TryPeekCommand()) {
        RemoveFirstCommand();
        // Still queued: the connection never took it.
        Command->Fail(Text, EStimulusFate::NotSent);
    }
}

void TPiShockBrokerClient::ReportProblem(const std::string& Text) {
    if (!ConnectionProblemHandler || Stop.Requested())
        return;
    try {
        ConnectionProblemHandler(Text);
    } catch (...) {
        // A handler that fails must not take the client thread with it.
    }
}

// Only changes are told.
void TPiShockBrokerClient::ReportState(TDeviceStateKind Kind, const std::string& Text) {
    if (!StateHandler || Stop.Requested())
        return;
    // The broker's words are in Text already without the key; the whole line is checked once more.
    TDeviceState State{Kind, WithoutSecret(Text, ApiKey)};
    if (LastState == State)
        return;
    LastState = State;
    try {
        StateHandler(State);
    } catch (...) {
        // A handler that fails must not take the client thread with it.
    }
}

TPiShockBrokerClient::TCommand* TPiShockBrokerClient::TryPeekCommand() {
    std::lock_guard Guard(Lock);
    return Commands.empty() ? nullptr : Commands.front();
}

void TPiShockBrokerClient::RemoveFirstCommand() {
    std::lock_guard Guard(Lock);
    Commands.pop_front();
}
