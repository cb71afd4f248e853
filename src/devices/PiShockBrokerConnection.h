#pragma once

#include "devices/PiShockError.h"
#include "devices/PiShockReply.h"
#include "devices/ServiceEndpoint.h"
#include "devices/StopSignal.h"

#include <chrono>
#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <string_view>

// How long the connection waits for the network. The defaults are the product's; tests shorten them.
struct TPiShockConnectionTimings {
    // Looking up the host name and the TCP connect together; the lookup cannot take longer than this either.
    std::chrono::milliseconds ConnectTimeout{5000};
    // TLS and WebSocket opening once TCP stands: a broker that accepts and then says nothing must not hold
    // the client thread (and, through it, the program's shut-down) forever.
    std::chrono::milliseconds OpeningTimeout{10000};
    // The longest ReceiveReply without a deadline of its own waits when nothing arrives.
    std::chrono::milliseconds ReceiveWait{10};
    // One message written out: a broker that stops reading fills the socket's buffers, and a write that
    // cannot finish must not hold the client thread.
    std::chrono::milliseconds WriteTimeout{5000};
};

// The largest message we accept from the broker; its replies are a few dozen bytes.
inline constexpr std::size_t MaxBrokerMessageSize = 1024 * 1024;

// A user name or API key as the broker expects it in the query of the opening request: UTF-8 bytes, with
// controls, non-ASCII bytes and the broker's reserved characters as "%XX" (so a space is "%20", never "+").
std::string EncodeBrokerQueryValue(std::string_view Value);

// One secure WebSocket to the PiShock broker, used by one thread only. The constructor opens it (or raises);
// Send writes one text frame; ReceiveReply hands out what arrived, oldest first. No thread of its own reads
// the socket: incoming data is read only inside ReceiveReply, on the caller's thread.
class TPiShockBrokerConnection {
public:
    // Raises the transport's error (with a readable message that never quotes the request, which holds the
    // API key), EPiShockError when the broker refuses the WebSocket opening, or EPiShockError when Stop is
    // requested while the opening is under way: that ends the attempt at once, from any thread.
    TPiShockBrokerConnection(const std::string& Username, const std::string& ApiKey,
                             const ServiceEndpoint& Endpoint = PiShockBrokerEndpoint(),
                             const TPiShockConnectionTimings& Timings = {}, TStopSignal* Stop = nullptr);
    // Drops the connection without a close frame.
    ~TPiShockBrokerConnection();
    TPiShockBrokerConnection(const TPiShockBrokerConnection&) = delete;
    TPiShockBrokerConnection& operator=(const TPiShockBrokerConnection&) = delete;

    // Raises "The PiShock broker stopped replying" when the text could not be written within the write
    // timeout (the connection is then closed), the transport's error for other failures.
    void Send(const std::string& Text);
    // True with the oldest reply when one is there; false when nothing arrived within the receive wait (or
    // Wake cut it short). Raises "The PiShock broker closed the connection" once the queued replies are
    // gone and the connection has ended, and the JSON reader's error for a message that is not JSON.
    bool ReceiveReply(TReply& Reply);
    // The same, waiting until WaitUntil instead of the receive wait. The thread sleeps meanwhile: nothing
    // but arriving data, Wake or WaitUntil ends the wait.
    bool ReceiveReply(TReply& Reply, std::chrono::steady_clock::time_point WaitUntil);

    // Ends a ReceiveReply wait under way (or the next one) early. May be called from another thread.
    void Wake();
    // Drops the connection from another thread: a write or a wait under way ends at once, and every later
    // operation fails.
    void Abort();

private:
    struct TTransport;

    void CheckOpen() const;
    void ReadIncoming(std::chrono::steady_clock::time_point WaitUntil);
    void MessageReceived(const std::string& Text);

    std::unique_ptr<TTransport> Transport;
    std::deque<TReply> Replies;
    bool Closed = false;
};
