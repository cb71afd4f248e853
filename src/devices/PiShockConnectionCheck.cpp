#include "devices/PiShockConnectionCheck.h"

#include "devices/PiShockBrokerConnection.h"
#include "devices/PiShockError.h"
#include "devices/ServiceText.h"

#include <memory>
#include <utility>

TPiShockConnectionCheck::TPiShockConnectionCheck(std::string Username, std::string ApiKey,
                                                 ServiceEndpoint Endpoint, TPiShockTimings Timings)
    : Username(std::move(Username)), ApiKey(std::move(ApiKey)), Endpoint(std::move(Endpoint)),
      Timings(Timings) {}

TConnectionCheckResult TPiShockConnectionCheck::Run() {
    TConnectionCheckResult Result;
    try {
        Result = Ask();
    } catch (const std::exception& Error) {
        Result = {false, Stop.Requested() ? ConnectionCheckStoppedText : Error.what()};
    }
    // Whatever went into it, the key does not come out.
    Result.Sentence = WithoutSecret(FinishedSentence(std::move(Result.Sentence)), ApiKey);
    return Result;
}

TConnectionCheckResult TPiShockConnectionCheck::Ask() {
    std::unique_ptr<TPiShockBrokerConnection> Connection;
    try {
        Connection =
            std::make_unique<TPiShockBrokerConnection>(Username, ApiKey, Endpoint, Timings.Connection, &Stop);
    } catch (const EPiShockError& Error) {
        if (Stop.Requested())
            return {false, ConnectionCheckStoppedText};
        // The one refusal the opening has: the broker turned the WebSocket request away.
        return {false, std::string(Error.what()) + ", so the user name or API key may be wrong"};
    } catch (const std::exception& Error) {
        if (Stop.Requested())
            return {false, ConnectionCheckStoppedText};
        return {false, "Could not reach the PiShock broker: " + ServiceText(Error.what(), ApiKey)};
    }
    // From here a stop drops the connection, which ends the write or the wait under way. Declared after the
    // connection, so it goes first.
    const TStopSignal::TWakeUp AbortOnStop(Stop, [&Connection] { Connection->Abort(); });

    const auto Deadline = std::chrono::steady_clock::now() + Timings.ReplyTimeout;
    TReply Reply;
    try {
        Connection->Send(PiShockPingText);
        while (!Connection->ReceiveReply(Reply, Deadline)) {
            if (Stop.Requested())
                return {false, ConnectionCheckStoppedText};
            if (std::chrono::steady_clock::now() >= Deadline)
                return {false, "The PiShock broker did not answer the PING within " +
                                   SecondsText(Timings.ReplyTimeout)};
        }
    } catch (const std::exception& Error) {
        if (Stop.Requested())
            return {false, ConnectionCheckStoppedText};
        return {false, "The PiShock broker did not answer the PING: " + ServiceText(Error.what(), ApiKey)};
    }
    if (Reply.IsError)
        return {false,
                "The PiShock broker answered the PING with an error, so the user name or API key may be "
                "wrong: " +
                    ServiceText(Reply.Message, ApiKey)};
    return {true, "The PiShock broker accepts the user name and API key: it answered the PING"};
}
