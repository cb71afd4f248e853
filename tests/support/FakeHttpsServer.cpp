#include "support/FakeHttpsServer.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/ssl/stream.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>

#include <openssl/rand.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <cctype>
#include <exception>

namespace asio = boost::asio;
using asio::ip::tcp;

namespace {

constexpr std::size_t MaxRequestBytes = 4 * 1024 * 1024;

std::size_t ContentLengthOf(const std::string& Head) {
    std::string Lower(Head);
    std::transform(Lower.begin(), Lower.end(), Lower.begin(),
                   [](unsigned char C) { return static_cast<char>(std::tolower(C)); });
    const auto Field = Lower.find("\r\ncontent-length:");
    if (Field == std::string::npos)
        return 0;
    return std::stoul(Lower.substr(Field + 17));
}

std::string AnswerText(const TFakeHttpsReply& Reply) {
    if (Reply.RawAnswer)
        return *Reply.RawAnswer;
    std::string Text = "HTTP/1.1 " + std::to_string(Reply.Status) + " " + Reply.Reason + "\r\n";
    for (const auto& [Name, Value] : Reply.Headers)
        Text += Name + ": " + Value + "\r\n";
    if (Reply.SendContentLength)
        Text += "Content-Length: " + std::to_string(Reply.Body.size()) + "\r\n";
    Text += "Connection: close\r\n\r\n";
    return Text + Reply.Body;
}

} // namespace

TFakeHttpsServer::TFakeHttpsServer(TTestCertificate Certificate, bool ResumeSessions)
    : TFakeHttpsServer(MakeTestServerTlsContext(Certificate), "127.0.0.1", 0, ResumeSessions) {}

TFakeHttpsServer::TFakeHttpsServer(boost::asio::ssl::context Tls, const std::string& Address,
                                   std::uint16_t Port, bool ResumeSessions)
    : TlsContext(std::move(Tls)), Acceptor(Io, tcp::endpoint(asio::ip::make_address(Address), Port)),
      ResumeSessions(ResumeSessions) {
    BoundPort = Acceptor.local_endpoint().port();
    asio::co_spawn(Io, Accept(), asio::detached);
    Thread = std::thread([this] {
        try {
            Io.run();
        } catch (...) {
            // A fault in the fake ends its service; the test sees the missing answers.
        }
    });
}

TFakeHttpsServer::~TFakeHttpsServer() {
    Io.stop();
    Thread.join();
}

void TFakeHttpsServer::SetReply(TFakeHttpsReply Reply) {
    std::lock_guard Guard(Lock);
    CurrentReply = std::move(Reply);
}

void TFakeHttpsServer::SetReplyFor(const std::string& Target, TFakeHttpsReply Reply) {
    std::lock_guard Guard(Lock);
    RepliesByTarget[Target] = std::move(Reply);
}

std::vector<std::string> TFakeHttpsServer::Requests() const {
    std::lock_guard Guard(Lock);
    return ReceivedRequests;
}

std::vector<std::string> TFakeHttpsServer::ServerNames() const {
    std::lock_guard Guard(Lock);
    return ReceivedServerNames;
}

std::vector<bool> TFakeHttpsServer::ResumedSessions() const {
    std::lock_guard Guard(Lock);
    return Resumed;
}

std::size_t TFakeHttpsServer::AcceptedConnections() const {
    std::lock_guard Guard(Lock);
    return AcceptCount;
}

bool TFakeHttpsServer::WaitForRequests(std::size_t Count, std::chrono::milliseconds Timeout) const {
    std::unique_lock Guard(Lock);
    return RequestArrived.wait_for(Guard, Timeout, [&] { return ReceivedRequests.size() >= Count; });
}

asio::awaitable<void> TFakeHttpsServer::Accept() {
    for (;;) {
        tcp::socket Socket = co_await Acceptor.async_accept(asio::use_awaitable);
        TFakeHttpsReply Reply;
        {
            std::lock_guard Guard(Lock);
            ++AcceptCount;
            Reply = CurrentReply;
        }
        // New ticket keys make every ticket handed out so far worthless.
        if (!ResumeSessions) {
            unsigned char Keys[80];
            if (RAND_bytes(Keys, sizeof Keys) == 1)
                SSL_CTX_set_tlsext_ticket_keys(TlsContext.native_handle(), Keys, sizeof Keys);
        }
        asio::co_spawn(Io, Serve(std::move(Socket), std::move(Reply)), asio::detached);
    }
}

asio::awaitable<void> TFakeHttpsServer::Serve(tcp::socket Socket, TFakeHttpsReply Reply) {
    using TAction = TFakeHttpsReply::TAction;
    if (Reply.Action == TAction::CloseOnAccept)
        co_return;
    if (Reply.Action == TAction::SilentOnAccept) {
        asio::steady_timer Forever(Io, asio::steady_timer::time_point::max());
        boost::system::error_code Stopped;
        co_await Forever.async_wait(asio::redirect_error(asio::use_awaitable, Stopped));
        co_return;
    }

    asio::ssl::stream<tcp::socket> Stream(std::move(Socket), TlsContext);
    try {
        co_await Stream.async_handshake(asio::ssl::stream_base::server, asio::use_awaitable);
        {
            const char* ServerName = SSL_get_servername(Stream.native_handle(), TLSEXT_NAMETYPE_host_name);
            std::lock_guard Guard(Lock);
            ReceivedServerNames.emplace_back(ServerName ? ServerName : "");
            Resumed.push_back(SSL_session_reused(Stream.native_handle()) == 1);
        }

        std::string Request;
        auto Buffer = asio::dynamic_buffer(Request, MaxRequestBytes);
        const std::size_t HeadSize =
            co_await asio::async_read_until(Stream, Buffer, "\r\n\r\n", asio::use_awaitable);
        const std::size_t Total = HeadSize + ContentLengthOf(Request.substr(0, HeadSize));
        if (Request.size() < Total)
            co_await asio::async_read(Stream, Buffer, asio::transfer_exactly(Total - Request.size()),
                                      asio::use_awaitable);
        {
            std::lock_guard Guard(Lock);
            const std::size_t TargetStart = Request.find(' ') + 1;
            const std::string Target =
                Request.substr(TargetStart, Request.find(' ', TargetStart) - TargetStart);
            if (const auto Found = RepliesByTarget.find(Target); Found != RepliesByTarget.end())
                Reply = Found->second;
            ReceivedRequests.push_back(std::move(Request));
        }
        RequestArrived.notify_all();

        if (Reply.Action == TAction::CloseAfterRequest)
            co_return;
        if (Reply.Action == TAction::NeverAnswer) {
            asio::steady_timer Forever(Io, asio::steady_timer::time_point::max());
            co_await Forever.async_wait(asio::use_awaitable);
        }
        if (Reply.Delay.count() > 0) {
            asio::steady_timer Pause(Io, Reply.Delay);
            co_await Pause.async_wait(asio::use_awaitable);
        }

        co_await asio::async_write(Stream, asio::buffer(AnswerText(Reply)), asio::use_awaitable);
        if (Reply.ShutDownTls)
            co_await Stream.async_shutdown(asio::use_awaitable);
    } catch (const std::exception&) {
        // The client hung up, refused our certificate or sent nonsense: this connection is over.
    }
}

std::uint16_t UnusedLocalPort() {
    asio::io_context Io;
    tcp::acceptor Acceptor(Io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
    return Acceptor.local_endpoint().port();
}
