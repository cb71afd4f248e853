#include "devices/PavlokDevice.h"

#include "devices/HostLookup.h"
#include "devices/JsonText.h"
#include "devices/PrivateSocket.h"
#include "devices/ServiceText.h"
#include "devices/TlsClient.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/ssl/error.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/system/system_error.hpp>

#include <openssl/ssl.h>

#include <algorithm>
#include <exception>
#include <new>
#include <utility>

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;

namespace {

using TResponseParser = http::response_parser<http::string_body>;

const std::string CouldNotReach = "Could not reach the Pavlok API: ";

// Waiting for the server's close_notify is a courtesy: the answer is already in hand.
constexpr std::chrono::milliseconds CloseNotifyWait{1000};

std::string HostField(const ServiceEndpoint& Endpoint) {
    if (Endpoint.Port == 443)
        return Endpoint.Host;
    return Endpoint.Host + ":" + std::to_string(Endpoint.Port);
}

// The request is written out by hand: HTTP libraries add fields of their own or trim the value "Bearer "
// that an empty token gives, and the service must see exactly these five fields in this order.
std::string RequestText(const ServiceEndpoint& Endpoint, const std::string& ApiToken,
                        const std::string& Body) {
    return "POST /api/v5/stimulus/send HTTP/1.1\r\n"
           "Host: " +
           HostField(Endpoint) +
           "\r\n"
           "Authorization: Bearer " +
           ApiToken +
           "\r\n"
           "Content-Type: application/json\r\n"
           "Content-Length: " +
           std::to_string(Body.size()) +
           "\r\n"
           "Connection: close\r\n"
           "\r\n" +
           Body;
}

// A line break in the token would let it write header lines of its own.
bool HasControlCharacter(const std::string& Text) {
    return std::any_of(Text.begin(), Text.end(),
                       [](char C) { return static_cast<unsigned char>(C) < 0x20 || C == 0x7f; });
}

asio::awaitable<void> Exchange(TTlsStream& Stream, const std::vector<asio::ip::tcp::endpoint>& Addresses,
                               std::chrono::steady_clock::time_point ConnectDeadline,
                               const TPavlokTimings& Timings, const std::string& Request,
                               TResponseParser& Parser) {
    auto& Tcp = beast::get_lowest_layer(Stream);

    // Each address in turn, on a socket of our own opening; one connect deadline for them all, which the
    // host name lookup has already used its share of.
    Tcp.expires_at(ConnectDeadline);
    boost::system::error_code ConnectError = asio::error::host_not_found;
    for (const auto& Address : Addresses) {
        OpenPrivateSocket(Tcp.socket(), Address.protocol());
        co_await Tcp.async_connect(Address, asio::redirect_error(asio::use_awaitable, ConnectError));
        if (!ConnectError || ConnectError == beast::error::timeout)
            break;
    }
    if (ConnectError)
        throw boost::system::system_error(ConnectError);

    Tcp.expires_after(Timings.IoTimeout);
    co_await Stream.async_handshake(asio::ssl::stream_base::client, asio::use_awaitable);
    Tcp.expires_after(Timings.IoTimeout);
    co_await asio::async_write(Stream, asio::buffer(Request), asio::use_awaitable);

    // The whole answer must arrive within one I/O timeout, so a server that trickles bytes cannot hold the
    // calling thread for ever.
    beast::flat_buffer Buffer;
    boost::system::error_code Error;
    Tcp.expires_after(Timings.IoTimeout);
    co_await http::async_read(Stream, Buffer, Parser, asio::redirect_error(asio::use_awaitable, Error));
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

} // namespace

TPavlokDevice::TPavlokDevice(std::string ApiToken, ServiceEndpoint Endpoint, TPavlokTimings Timings,
                             TDeviceStateHandler StateHandler, TTimeOfDayClock TimeOfDay)
    : ApiToken(std::move(ApiToken)), Endpoint(std::move(Endpoint)), Timings(Timings),
      StateHandler(std::move(StateHandler)), TimeOfDay(std::move(TimeOfDay)) {}

void TPavlokDevice::Zap(std::int32_t Intensity) {
    PostStimulus("zap", Intensity);
}
void TPavlokDevice::Beep(std::int32_t Intensity) {
    PostStimulus("beep", Intensity);
}
void TPavlokDevice::Vibrate(std::int32_t Intensity) {
    PostStimulus("vibe", Intensity);
}

std::shared_ptr<asio::ssl::context> TPavlokDevice::TlsContext() const {
    std::lock_guard Guard(TlsContextLock);
    if (!CachedTlsContext)
        CachedTlsContext = std::make_shared<asio::ssl::context>(MakeTlsClientContext(Endpoint));
    return CachedTlsContext;
}

std::shared_ptr<ssl_session_st> TPavlokDevice::ResumableSession() const {
    std::lock_guard Guard(TlsContextLock);
    return LatestSession;
}

void TPavlokDevice::KeepSession(std::shared_ptr<ssl_session_st> Session) const {
    std::lock_guard Guard(TlsContextLock);
    LatestSession = std::move(Session);
}

namespace {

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

void TPavlokDevice::PostStimulus(const std::string& StimulusType, std::int32_t Value) {
    try {
        Deliver(StimulusType, Value);
    } catch (const EPavlokError& Error) {
        ReportOutcome(dsFailed, Error.what());
        throw;
    }
    ReportOutcome(dsDelivered, "");
}

void TPavlokDevice::ReportOutcome(TDeviceStateKind Kind, const std::string& Reason) {
    if (!StateHandler)
        return;
    try {
        // The time is read under the lock too, so the lines are told in the order of their times.
        std::lock_guard Guard(StateLock);
        const std::string Time = TimeOfDay();
        const std::string Text = Kind == dsDelivered ? "Last stimulus delivered at " + Time
                                                     : "Last stimulus failed at " + Time + ": " + Reason;
        // The reasons are free of the token already; the whole line is checked once more.
        StateHandler(TDeviceState{Kind, WithoutSecret(Text, ApiToken)});
    } catch (...) {
        // The stimulus's own outcome matters more than telling of it.
    }
}

void TPavlokDevice::Deliver(const std::string& StimulusType, std::int32_t Value) {
    if (HasControlCharacter(ApiToken))
        throw EPavlokError(CouldNotReach + "The API token contains a control character");
    const std::string Request = RequestText(
        Endpoint, ApiToken,
        TJsonObject()
            .Add("stimulus", TJsonObject().Add("stimulusType", StimulusType).Add("stimulusValue", Value))
            .Text());

    // The exchange belongs to this call and runs on this thread, so the timeouts are real and concurrent
    // calls share nothing but the TLS settings.
    asio::io_context Io;
    TResponseParser Parser;
    Parser.body_limit(PavlokMaxResponseBody);
    std::exception_ptr Failure;
    try {
        const auto Tls = TlsContext();
        TTlsStream Stream(Io, *Tls);
        PrepareTlsStream(Stream, Endpoint.Host);
        // The service wants a connection per stimulus, but nothing stops it from letting the next one skip
        // the full handshake.
        if (const auto Session = ResumableSession())
            SSL_set_session(Stream.native_handle(), Session.get());
        // The connect limit covers the lookup too, which runs apart so that a resolver that never answers
        // holds this call no longer than the limit.
        const auto ConnectDeadline = std::chrono::steady_clock::now() + Timings.ConnectTimeout;
        const auto Addresses = LookUpHost(Endpoint, ConnectDeadline);
        asio::co_spawn(Io, Exchange(Stream, Addresses, ConnectDeadline, Timings, Request, Parser),
                       [&Failure](std::exception_ptr Raised) { Failure = std::move(Raised); });
        Io.run();
        if (Failure)
            throw EPavlokError(CouldNotReach + ReachFailure(Failure, Stream));
        if (auto Session = SessionToResume(Stream))
            KeepSession(std::move(Session));
    } catch (const EPavlokError&) {
        throw;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& Error) {
        throw EPavlokError(CouldNotReach + DescribeNetworkError(Error));
    }

    const auto& Response = Parser.get();
    if (Response.result_int() != 200) {
        // What the server wrote reaches the log on one line, cut short and without the token (a server
        // that echoes the request puts it into its error page). The whole message is scrubbed once more:
        // the token must not form across the parts either.
        const std::string Message = "The Pavlok API returned " + std::to_string(Response.result_int()) + " " +
                                    ServiceText(Response.reason(), ApiToken) + ": " +
                                    ServiceText(Response.body(), ApiToken);
        throw EPavlokError(WithoutSecret(Message, ApiToken));
    }
}
