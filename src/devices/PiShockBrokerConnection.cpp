#include "devices/PiShockBrokerConnection.h"

#include "devices/HostLookup.h"
#include "devices/PrivateSocket.h"
#include "devices/TlsClient.h"

#include <boost/asio/error.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket/error.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <boost/beast/websocket/stream.hpp>
#include <boost/system/system_error.hpp>

#include <atomic>
#include <optional>
#include <stdexcept>

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

namespace {

const std::string ClosedText = "The PiShock broker closed the connection";
const std::string StoppedReplyingText = "The PiShock broker stopped replying";

bool IsReservedInQuery(unsigned char Byte) {
    static constexpr std::string_view Reserved = "\"#%&+/:;<=>?@[\\]^_`{|}~";
    return Byte <= 0x20 || Byte >= 0x7F || Reserved.find(static_cast<char>(Byte)) != std::string_view::npos;
}

std::string BrokerResource(const std::string& Username, const std::string& ApiKey) {
    return "/v2?Username=" + EncodeBrokerQueryValue(Username) + "&ApiKey=" + EncodeBrokerQueryValue(ApiKey);
}

// Every failure of the network layers leaves as this, with a message that names the failure but never the
// request (its query holds the API key).
[[noreturn]] void ThrowNetworkError(const std::string& Description) {
    throw std::runtime_error(Description);
}

} // namespace

std::string EncodeBrokerQueryValue(std::string_view Value) {
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string Encoded;
    Encoded.reserve(Value.size());
    for (const char Char : Value) {
        const auto Byte = static_cast<unsigned char>(Char);
        if (IsReservedInQuery(Byte)) {
            Encoded += '%';
            Encoded += Hex[Byte >> 4];
            Encoded += Hex[Byte & 0x0F];
        } else {
            Encoded += Char;
        }
    }
    return Encoded;
}

// The Beast and Asio state of one connection. Everything runs on the io_context below, which only the
// owning thread runs; other threads may only post to it (Wake, and the stop request during the opening).
struct TPiShockBrokerConnection::TTransport {
    explicit TTransport(const ServiceEndpoint& Endpoint)
        : TlsContext(MakeTlsClientContext(Endpoint)), Ws(Io, TlsContext), WaitTimer(Io), WriteTimer(Io) {}

    // Runs the io_context on this thread until the operation that sets Done has completed. Every operation
    // ends by itself: a deadline or Abort cancels it.
    void RunUntil(const bool& Done) {
        Io.restart();
        while (!Done && Io.run_one() != 0) {
        }
    }

    // Called on the stopping thread. The flag covers a step that has not started yet; the posted call ends
    // the one under way. Closing rather than cancelling also fails the later reads and writes of a step
    // (a TLS handshake is several), which a cancel would only catch if they were pending at that moment.
    void Abort() {
        Aborted = true;
        asio::post(Io, [this] { Drop(); });
    }

    void ThrowIfAborted() const {
        if (Aborted)
            throw EPiShockError("The PiShock connection was closed");
    }

    // Cancelling first completes a write under way at once: on Windows, closing alone leaves an overlapped
    // send to a peer that stopped reading pending for good under some socket layers, and the io_context
    // would then wait for it when it is destroyed.
    void Drop() {
        beast::error_code Ignored;
        auto& Socket = beast::get_lowest_layer(Ws).socket();
        Socket.cancel(Ignored);
        Socket.close(Ignored);
    }

    asio::io_context Io;
    asio::ssl::context TlsContext;
    websocket::stream<TTlsStream> Ws;
    std::atomic<bool> Aborted{false};

    // The one read kept outstanding across ReceiveReply calls, so nothing is lost between them.
    beast::flat_buffer ReadBuffer;
    bool ReadPending = false;
    bool ReadDone = false;
    beast::error_code ReadError;
    bool Woken = false;
    std::chrono::milliseconds ReceiveWait{};
    std::chrono::milliseconds WriteTimeout{};

    // Ends a receive wait at its deadline. A wait that ended otherwise leaves its cancelled handler behind;
    // the generation keeps that handler from ending the next wait.
    asio::steady_timer WaitTimer;
    unsigned WaitGeneration = 0;
    bool WaitOver = false;

    // Ends a write that outlives its deadline.
    asio::steady_timer WriteTimer;
};

TPiShockBrokerConnection::TPiShockBrokerConnection(const std::string& Username, const std::string& ApiKey,
                                                   const ServiceEndpoint& Endpoint,
                                                   const TPiShockConnectionTimings& Timings,
                                                   TStopSignal* Stop)
    : Transport(std::make_unique<TTransport>(Endpoint)) {
    TTransport& T = *Transport;
    T.ReceiveWait = Timings.ReceiveWait;
    T.WriteTimeout = Timings.WriteTimeout;
    // Declared after Transport exists and destroyed before this constructor can leave, so the callback never
    // outlives what it touches.
    std::optional<TStopSignal::TWakeUp> OnStop;
    if (Stop)
        OnStop.emplace(*Stop, [&T] { T.Abort(); });
    auto& Tcp = beast::get_lowest_layer(T.Ws);

    bool Done = false;
    beast::error_code Error;

    T.ThrowIfAborted();
    // The lookup and the TCP connect share one deadline. The lookup is not waited for past a stop request.
    const auto ConnectDeadline = std::chrono::steady_clock::now() + Timings.ConnectTimeout;
    const auto Addresses = LookUpHost(Endpoint, ConnectDeadline, Stop);
    if (Stop && Stop->Requested())
        throw EPiShockError("The PiShock connection was closed");

    // Each address in turn, on a socket of our own opening, within what is left of the deadline.
    Tcp.expires_at(ConnectDeadline);
    Error = asio::error::host_not_found;
    for (const tcp::endpoint& Address : Addresses) {
        OpenPrivateSocket(Tcp.socket(), Address.protocol());
        Done = false;
        Tcp.async_connect(Address, [&](beast::error_code Ec) {
            Error = Ec;
            Done = true;
        });
        T.RunUntil(Done);
        T.ThrowIfAborted();
        if (!Error || Error == beast::error::timeout)
            break;
    }
    if (Error)
        ThrowNetworkError(DescribeNetworkError(Error));

    // One deadline for the TLS handshake and the WebSocket opening together.
    Tcp.expires_after(Timings.OpeningTimeout);
    PrepareTlsStream(T.Ws.next_layer(), Endpoint.Host);
    Done = false;
    T.Ws.next_layer().async_handshake(asio::ssl::stream_base::client, [&](beast::error_code Ec) {
        Error = Ec;
        Done = true;
    });
    T.RunUntil(Done);
    T.ThrowIfAborted();
    if (Error)
        ThrowNetworkError(DescribeNetworkError(Error, T.Ws.next_layer()));

    // No WebSocket pings of our own (the client keeps the line alive with its PING message) and no idle
    // limit: the client decides when the broker has gone quiet for too long.
    T.Ws.set_option(websocket::stream_base::timeout{websocket::stream_base::none(),
                                                    websocket::stream_base::none(), false});
    T.Ws.read_message_max(MaxBrokerMessageSize);
    T.Ws.text(true);
    // Beast writes "Connection: upgrade" in lower case and sends no Origin, so the header list is rebuilt:
    // these six in this order and nothing else, keeping the key Beast made (it checks the answer against it).
    const std::string Host = Endpoint.Host;
    T.Ws.set_option(websocket::stream_base::decorator([Host](websocket::request_type& Request) {
        const std::string Key(Request[http::field::sec_websocket_key]);
        Request.clear();
        Request.set(http::field::host, Host);
        Request.set(http::field::upgrade, "websocket");
        Request.set(http::field::connection, "Upgrade");
        Request.set(http::field::origin, Host);
        Request.set(http::field::sec_websocket_key, Key);
        Request.set(http::field::sec_websocket_version, "13");
    }));
    Done = false;
    T.Ws.async_handshake(Endpoint.Host, BrokerResource(Username, ApiKey), [&](beast::error_code Ec) {
        Error = Ec;
        Done = true;
    });
    T.RunUntil(Done);
    T.ThrowIfAborted();
    if (Error == websocket::condition::handshake_failed)
        throw EPiShockError("The PiShock broker refused the WebSocket handshake");
    if (Error)
        ThrowNetworkError(DescribeNetworkError(Error, T.Ws.next_layer()));
    Tcp.expires_never();
}

TPiShockBrokerConnection::~TPiShockBrokerConnection() {
    // Dropping the socket ends the outstanding read; letting its handler run before the io_context goes
    // keeps the teardown order simple.
    Transport->Drop();
    try {
        Transport->Io.restart();
        Transport->Io.poll();
    } catch (...) {
    }
}

void TPiShockBrokerConnection::CheckOpen() const {
    if (Closed)
        throw EPiShockError(ClosedText);
}

void TPiShockBrokerConnection::Send(const std::string& Text) {
    CheckOpen();
    TTransport& T = *Transport;
    bool Done = false;
    beast::error_code Error;
    // With a read outstanding the deadline applies to the write alone. Dropping the socket when it passes
    // ends the write and that read.
    bool TimedOut = false;
    bool TimerDone = false;
    T.WriteTimer.expires_after(T.WriteTimeout);
    T.WriteTimer.async_wait([&](beast::error_code Ec) {
        TimerDone = true;
        if (!Ec && !Done) {
            TimedOut = true;
            T.Drop();
        }
    });
    T.Ws.async_write(asio::buffer(Text), [&](beast::error_code Ec, std::size_t) {
        Error = Ec;
        Done = true;
    });
    // This may also complete the outstanding read; ReadIncoming picks that up.
    T.RunUntil(Done);
    // The timer's handler refers to this frame, so it has to have run before Send returns.
    T.WriteTimer.cancel();
    T.RunUntil(TimerDone);
    if (TimedOut) {
        Closed = true;
        throw EPiShockError(StoppedReplyingText);
    }
    if (Error)
        ThrowNetworkError(DescribeNetworkError(Error));
}

bool TPiShockBrokerConnection::ReceiveReply(TReply& Reply) {
    return ReceiveReply(Reply, std::chrono::steady_clock::now() + Transport->ReceiveWait);
}

bool TPiShockBrokerConnection::ReceiveReply(TReply& Reply, std::chrono::steady_clock::time_point WaitUntil) {
    if (Replies.empty() && !Closed)
        ReadIncoming(WaitUntil);
    if (!Replies.empty()) {
        Reply = std::move(Replies.front());
        Replies.pop_front();
        return true;
    }
    CheckOpen();
    return false;
}

void TPiShockBrokerConnection::Abort() {
    Transport->Abort();
}

void TPiShockBrokerConnection::Wake() {
    TTransport* T = Transport.get();
    asio::post(T->Io, [T] { T->Woken = true; });
}

void TPiShockBrokerConnection::ReadIncoming(std::chrono::steady_clock::time_point WaitUntil) {
    TTransport& T = *Transport;
    const auto StartRead = [&T] {
        T.ReadPending = true;
        T.ReadDone = false;
        T.Ws.async_read(T.ReadBuffer, [&T](beast::error_code Ec, std::size_t) {
            T.ReadError = Ec;
            T.ReadDone = true;
        });
    };

    if (!T.ReadPending)
        StartRead();
    // A timer rather than run_one_until, which wakes the thread every second however far off the
    // deadline is.
    T.WaitOver = false;
    const unsigned Generation = ++T.WaitGeneration;
    T.WaitTimer.expires_at(WaitUntil);
    T.WaitTimer.async_wait([&T, Generation](beast::error_code Ec) {
        if (!Ec && Generation == T.WaitGeneration)
            T.WaitOver = true;
    });
    T.Io.restart();
    while (!T.ReadDone && !T.Woken && !T.WaitOver && T.Io.run_one() != 0) {
    }
    T.WaitTimer.cancel();
    T.Woken = false;

    while (T.ReadDone) {
        T.ReadPending = false;
        T.ReadDone = false;
        if (T.ReadError) {
            // A close frame (already answered by Beast), the peer hanging up, or a protocol violation.
            Closed = true;
            T.Drop();
            return;
        }
        const std::string Text = beast::buffers_to_string(T.ReadBuffer.data());
        T.ReadBuffer.consume(T.ReadBuffer.size());
        MessageReceived(Text);
        // Whatever TLS has already decrypted is not visible to a socket readiness test: read on without
        // waiting until nothing complete is left.
        StartRead();
        T.Io.restart();
        T.Io.poll();
    }
}

void TPiShockBrokerConnection::MessageReceived(const std::string& Text) {
    // Text that is not JSON raises the reader's parse error out of ReceiveReply; the connection stays open.
    Replies.push_back(ReadBrokerReply(Text));
}
