#include "devices/HttpsExchange.h"

#include "devices/HostLookup.h"
#include "devices/PrivateSocket.h"
#include "devices/TlsClient.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/ssl/error.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/system/system_error.hpp>

#include <openssl/ssl.h>

#include <algorithm>
#include <exception>
#include <new>
#include <optional>
#include <utility>

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;

namespace {

using TResponseParser = http::response_parser<http::string_body>;

// Waiting for the server's close_notify is a courtesy: the answer is already in hand.
constexpr std::chrono::milliseconds CloseNotifyWait{1000};

asio::awaitable<void> Exchange(TTlsStream& Stream, const std::vector<asio::ip::tcp::endpoint>& Addresses,
                               std::chrono::steady_clock::time_point ConnectDeadline,
                               const THttpsTimings& Timings, const std::string& Request,
                               TResponseParser& Parser, const TStopSignal* Stop, bool& RequestGoingOut) {
    auto& Tcp = beast::get_lowest_layer(Stream);
    // A stop cancels the step under way; the steps after it must not begin either.
    const auto GoOn = [Stop] {
        if (Stop && Stop->Requested())
            throw boost::system::system_error(asio::error::operation_aborted);
    };
    GoOn();

    // Each address in turn, on a socket of our own opening; one connect deadline for them all, which the
    // host name lookup has already used its share of.
    Tcp.expires_at(ConnectDeadline);
    boost::system::error_code ConnectError = asio::error::host_not_found;
    for (const auto& Address : Addresses) {
        OpenPrivateSocket(Tcp.socket(), Address.protocol());
        co_await Tcp.async_connect(Address, asio::redirect_error(asio::use_awaitable, ConnectError));
        GoOn();
        if (!ConnectError || ConnectError == beast::error::timeout)
            break;
    }
    if (ConnectError)
        throw boost::system::system_error(ConnectError);

    Tcp.expires_after(Timings.IoTimeout);
    co_await Stream.async_handshake(asio::ssl::stream_base::client, asio::use_awaitable);
    GoOn();
    Tcp.expires_after(Timings.IoTimeout);
    // From here on the service may get the request, whatever happens to this exchange.
    RequestGoingOut = true;
    co_await asio::async_write(Stream, asio::buffer(Request), asio::use_awaitable);
    GoOn();

    // The whole answer must arrive within one I/O timeout, so a server that trickles bytes cannot hold the
    // calling thread for ever.
    beast::flat_buffer Buffer;
    boost::system::error_code Error;
    Tcp.expires_after(Timings.IoTimeout);
    co_await http::async_read(Stream, Buffer, Parser, asio::redirect_error(asio::use_awaitable, Error));
    GoOn();
    // A body that runs to the end of the connection is complete when the server hangs up, with or without
    // the TLS close_notify that many servers skip.
    if (Error == asio::ssl::error::stream_truncated && Parser.is_header_done() && Parser.need_eof()) {
        Error = {};
        Parser.put_eof(Error);
    }
    if (Error)
        throw boost::system::system_error(Error);

    Tcp.expires_after(std::min(Timings.IoTimeout, CloseNotifyWait));
    boost::system::error_code Ignored;
    co_await Stream.async_shutdown(asio::redirect_error(asio::use_awaitable, Ignored));
}

std::string ReachFailure(const std::exception_ptr& Failure, TTlsStream& Stream) {
    try {
        std::rethrow_exception(Failure);
    } catch (const boost::system::system_error& Error) {
        if (Error.code() == http::error::body_limit)
            return "The answer was larger than 1 MiB";
        return DescribeNetworkError(Error.code(), Stream);
    } catch (const std::exception& Error) {
        return DescribeNetworkError(Error);
    }
}

// The session the finished connection on Stream can be resumed with, or null when the server offered none.
// Under TLS 1.3 the server's tickets arrive after the handshake and are taken in while the answer is read.
std::shared_ptr<ssl_session_st> SessionToResume(TTlsStream& Stream) {
    SSL_SESSION* Session = SSL_get1_session(Stream.native_handle());
    if (!Session)
        return nullptr;
    if (!SSL_SESSION_is_resumable(Session)) {
        SSL_SESSION_free(Session);
        return nullptr;
    }
    return std::shared_ptr<ssl_session_st>(Session, SSL_SESSION_free);
}

} // namespace

THttpsExchange::THttpsExchange(ServiceEndpoint Endpoint) : Where(std::move(Endpoint)) {}

std::shared_ptr<asio::ssl::context> THttpsExchange::TlsContext() const {
    std::lock_guard Guard(TlsContextLock);
    if (!CachedTlsContext)
        CachedTlsContext = std::make_shared<asio::ssl::context>(MakeTlsClientContext(Where));
    return CachedTlsContext;
}

std::shared_ptr<ssl_session_st> THttpsExchange::ResumableSession() const {
    std::lock_guard Guard(TlsContextLock);
    return LatestSession;
}

void THttpsExchange::KeepSession(std::shared_ptr<ssl_session_st> Session) const {
    std::lock_guard Guard(TlsContextLock);
    LatestSession = std::move(Session);
}

THttpsResponse THttpsExchange::Send(const std::string& Request, const THttpsTimings& Timings,
                                    std::size_t MaxBody, TStopSignal* Stop) const {
    // The exchange belongs to this call and runs on this thread, so the timeouts are real and concurrent
    // calls share nothing but the TLS settings.
    asio::io_context Io;
    TResponseParser Parser;
    Parser.body_limit(MaxBody);
    std::exception_ptr Failure;
    bool RequestGoingOut = false;
    const auto Fate = [&RequestGoingOut] {
        return RequestGoingOut ? EStimulusFate::MayHaveArrived : EStimulusFate::NotSent;
    };
    try {
        const auto Tls = TlsContext();
        TTlsStream Stream(Io, *Tls);
        PrepareTlsStream(Stream, Where.Host);
        // The services want a connection per stimulus, but nothing stops them from letting the next one
        // skip the full handshake.
        if (const auto Session = ResumableSession())
            SSL_set_session(Stream.native_handle(), Session.get());
        // The connect limit covers the lookup too, which runs apart so that a resolver that never answers
        // holds this call no longer than the limit.
        const auto ConnectDeadline = std::chrono::steady_clock::now() + Timings.ConnectTimeout;
        const auto Addresses = LookUpHost(Where, ConnectDeadline, Stop);
        asio::co_spawn(
            Io, Exchange(Stream, Addresses, ConnectDeadline, Timings, Request, Parser, Stop, RequestGoingOut),
            [&Failure](std::exception_ptr Raised) { Failure = std::move(Raised); });
        {
            // Runs on the thread that requests the stop: the socket is closed on this one. Closing, not
            // cancelling: Windows' sockets (and Wine's) do not always give up an overlapped read on a
            // cancel, while a closed socket ends every step under way and fails every step after it.
            std::optional<TStopSignal::TWakeUp> WakeUp;
            if (Stop)
                WakeUp.emplace(*Stop, [&Io, &Stream] {
                    asio::post(Io, [&Stream] { beast::get_lowest_layer(Stream).close(); });
                });
            Io.run();
        }
        if (Stop && Stop->Requested())
            throw EHttpsUnreachable("The stimulus was given up", Fate());
        if (Failure)
            throw EHttpsUnreachable(ReachFailure(Failure, Stream), Fate());
        if (auto Session = SessionToResume(Stream))
            KeepSession(std::move(Session));
    } catch (const EHttpsUnreachable&) {
        throw;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& Error) {
        throw EHttpsUnreachable(DescribeNetworkError(Error), Fate());
    }
    return Parser.release();
}

std::string HostField(const ServiceEndpoint& Endpoint) {
    const std::string Host =
        Endpoint.Host.find(':') == std::string::npos ? Endpoint.Host : "[" + Endpoint.Host + "]";
    if (Endpoint.Port == 443)
        return Host;
    return Host + ":" + std::to_string(Endpoint.Port);
}

bool HasControlCharacter(const std::string& Text) {
    return std::any_of(Text.begin(), Text.end(),
                       [](char C) { return static_cast<unsigned char>(C) < 0x20 || C == 0x7f; });
}
