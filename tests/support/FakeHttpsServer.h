#pragma once

#include "support/TestTls.h"

#include <boost/asio/awaitable.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// What the fake server does with each connection it accepts.
struct TFakeHttpsReply {
    enum class TAction {
        Answer,            // read the request, wait Delay, send the answer below
        NeverAnswer,       // read the request and keep the connection open until the server stops
        SilentOnAccept,    // accept the TCP connection and never start the TLS handshake
        CloseOnAccept,     // close the TCP connection before the TLS handshake
        CloseAfterRequest, // read the request and close without a word
    };
    TAction Action = TAction::Answer;

    int Status = 200;
    std::string Reason = "OK";
    std::string Body{};
    std::vector<std::pair<std::string, std::string>> Headers{}; // sent before Content-Length and Connection
    bool SendContentLength = true; // without it the body ends where the connection does
    std::chrono::milliseconds Delay{0};
    // Sent as is instead of the status line, headers and body built from the fields above.
    std::optional<std::string> RawAnswer{};
    // After answering: end TLS properly with close_notify, or just drop the TCP connection.
    bool ShutDownTls = true;
};

// An HTTPS server on 127.0.0.1 with an ephemeral port and the test CA's certificate (or the untrusted
// one), running on its own thread. It records the exact bytes of every request it receives and answers
// each connection as the current reply says. Connections are served concurrently.
class TFakeHttpsServer {
public:
    // Without ResumeSessions every handshake is a full one: the server still hands out session tickets, as
    // real servers do, but never accepts one back.
    explicit TFakeHttpsServer(TTestCertificate Certificate = TTestCertificate::Trusted,
                              bool ResumeSessions = true);
    // Listens on Address:Port (0: an ephemeral port) and presents the certificate of Tls instead.
    TFakeHttpsServer(boost::asio::ssl::context Tls, const std::string& Address, std::uint16_t Port,
                     bool ResumeSessions = true);
    ~TFakeHttpsServer();
    TFakeHttpsServer(const TFakeHttpsServer&) = delete;
    TFakeHttpsServer& operator=(const TFakeHttpsServer&) = delete;

    std::uint16_t Port() const { return BoundPort; }
    ServiceEndpoint Endpoint() const { return TestEndpoint(BoundPort); }

    // Applies to connections accepted from now on.
    void SetReply(TFakeHttpsReply Reply);
    // Requests for Target (the request line's second word, "/1/shockers/own") get Reply instead, from now
    // on. Only what follows the request counts: the action of a connection is the current reply's until
    // its request is read.
    void SetReplyFor(const std::string& Target, TFakeHttpsReply Reply);

    // Every complete request received so far (request line, headers and body), in order of arrival.
    std::vector<std::string> Requests() const;
    // The SNI host name each TLS handshake carried ("" when none), in order of completed handshakes.
    std::vector<std::string> ServerNames() const;
    // Whether each completed handshake resumed an earlier TLS session, in the same order.
    std::vector<bool> ResumedSessions() const;
    std::size_t AcceptedConnections() const;
    // Blocks until Count requests have arrived or Timeout has passed; true when they arrived.
    bool WaitForRequests(std::size_t Count, std::chrono::milliseconds Timeout) const;

private:
    boost::asio::awaitable<void> Accept();
    boost::asio::awaitable<void> Serve(boost::asio::ip::tcp::socket Socket, TFakeHttpsReply Reply);

    boost::asio::io_context Io;
    boost::asio::ssl::context TlsContext;
    boost::asio::ip::tcp::acceptor Acceptor;
    std::uint16_t BoundPort = 0;
    bool ResumeSessions = true;

    mutable std::mutex Lock;
    mutable std::condition_variable RequestArrived;
    TFakeHttpsReply CurrentReply;
    std::map<std::string, TFakeHttpsReply> RepliesByTarget;
    std::vector<std::string> ReceivedRequests;
    std::vector<std::string> ReceivedServerNames;
    std::vector<bool> Resumed;
    std::size_t AcceptCount = 0;

    std::thread Thread;
};

// A port on 127.0.0.1 where nothing listens (bound once and released), for "connection refused".
std::uint16_t UnusedLocalPort();
