#pragma once

#include "support/TestTls.h"

#include <boost/asio/awaitable.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// How the fake broker meets an opening request.
enum class TBrokerOpening {
    Accept,        // a proper "101 Switching Protocols"
    WrongAccept,   // 101 with a Sec-WebSocket-Accept that does not belong to the key
    HttpError,     // "403 Forbidden"
    StallAfterTcp, // accept TCP, then say nothing at all (no TLS)
};

// The broker's answer to one message from the client.
struct TBrokerAnswer {
    enum class TThen { StayOpen, Close, Drop };

    // Sent together in one write, so they arrive in one TLS record.
    std::vector<std::string> Replies;
    // After the replies: keep going, send a close frame, or drop the TCP connection without a word.
    TThen Then = TThen::StayOpen;

    static TBrokerAnswer Silence() { return {}; }
    static TBrokerAnswer Reply(std::string Text) { return {{std::move(Text)}, TThen::StayOpen}; }
    static TBrokerAnswer Ok() { return Reply(R"({"IsError":false,"Message":"OK"})"); }
    static TBrokerAnswer Error(const std::string& Message) {
        return Reply(R"({"IsError":true,"Message":")" + Message + R"("})");
    }
};

// Called on the broker's thread for every text message received, with the message and the index of its
// connection (0 for the first connection accepted).
using TBrokerResponder = std::function<TBrokerAnswer(const std::string& Message, std::size_t Connection)>;

struct TBrokerMessage {
    std::size_t Connection;
    std::string Text;
    std::chrono::steady_clock::time_point ReceivedAt;
};

inline bool IsPing(const std::string& Message) {
    return Message == R"({"Operation":"PING"})";
}

// A PiShock broker stand-in: a Beast WebSocket server with real TLS (the test CA's certificate, or the
// untrusted one) on 127.0.0.1, on its own thread. It records every opening request byte for byte and every
// message, and answers as the test's responder says; by default every message gets a non-error reply.
class TFakePiShockBroker {
public:
    // Port 0 takes an ephemeral port.
    explicit TFakePiShockBroker(TTestCertificate Certificate = TTestCertificate::Trusted,
                                std::uint16_t Port = 0);
    // Listens on Address:Port and presents the certificate of Tls instead.
    TFakePiShockBroker(boost::asio::ssl::context Tls, std::string Address, std::uint16_t Port);
    ~TFakePiShockBroker();
    TFakePiShockBroker(const TFakePiShockBroker&) = delete;
    TFakePiShockBroker& operator=(const TFakePiShockBroker&) = delete;

    std::uint16_t Port() const { return BoundPort; }
    ServiceEndpoint Endpoint() const { return TestEndpoint(BoundPort); }

    // Apply to connections accepted (opening) and messages received (responder) from now on.
    void SetOpening(TBrokerOpening Opening);
    void SetResponder(TBrokerResponder Responder);

    // Goes away: stops listening and drops every connection. Start comes back on the same port.
    void Stop();
    void Start();

    // The opening requests of the accepted WebSocket connections, up to and including the empty line.
    std::vector<std::string> OpeningRequests() const;
    // Every text message received, over all connections, in order of arrival.
    std::vector<TBrokerMessage> Messages() const;
    // When each TCP connection was accepted, in order.
    std::vector<std::chrono::steady_clock::time_point> ConnectionTimes() const;
    std::size_t ConnectionCount() const;

    // Block until that many messages (or TCP connections) have arrived or Timeout has passed; true when they
    // arrived.
    bool WaitForMessages(std::size_t Count, std::chrono::milliseconds Timeout) const;
    bool WaitForConnections(std::size_t Count, std::chrono::milliseconds Timeout) const;

private:
    boost::asio::awaitable<void> Accept();
    boost::asio::awaitable<void> Serve(boost::asio::ip::tcp::socket Socket, std::size_t Index,
                                       TBrokerOpening Opening);
    void RunOnBrokerThread(std::function<void()> Call);

    boost::asio::io_context Io;
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> KeepRunning;
    boost::asio::ssl::context TlsContext;
    boost::asio::ip::tcp::acceptor Acceptor;
    std::string ListenAddress = "127.0.0.1";
    std::uint16_t BoundPort = 0;
    // Drops one live connection; touched on the broker's thread only.
    std::map<std::size_t, std::function<void()>> Droppers;

    mutable std::mutex Lock;
    mutable std::condition_variable Arrived;
    TBrokerOpening CurrentOpening = TBrokerOpening::Accept;
    // Shared, not copied per message, so a responder may keep state of its own between messages.
    std::shared_ptr<TBrokerResponder> Responder;
    std::vector<std::string> ReceivedOpenings;
    std::vector<TBrokerMessage> ReceivedMessages;
    std::vector<std::chrono::steady_clock::time_point> AcceptTimes;

    std::thread Thread;
};
