#pragma once

#include "devices/ServiceEndpoint.h"
#include "devices/StimulusDevice.h"
#include "devices/StopSignal.h"

#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>

#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

namespace boost::asio::ssl {
class context;
}
struct ssl_session_st; // OpenSSL's SSL_SESSION

// The service could not be reached or did not answer in full. what() is a fragment that reads well after
// "Could not reach the ... API: " ("Timed out", "Connection refused", "The answer was larger than 1 MiB").
// Fate: NotSent while the request had not begun to go out (the lookup, the connect or the TLS handshake
// failed), else the service may have acted on it.
class EHttpsUnreachable : public std::runtime_error {
public:
    EHttpsUnreachable(const std::string& What, EStimulusFate Fate)
        : std::runtime_error(What), RequestFate(Fate) {}

    EStimulusFate Fate() const noexcept { return RequestFate; }

private:
    EStimulusFate RequestFate;
};

struct THttpsTimings {
    // Looking up the host name and the TCP connect together.
    std::chrono::milliseconds ConnectTimeout{10000};
    // Each of: the TLS handshake, writing the request, reading the whole answer.
    std::chrono::milliseconds IoTimeout{10000};
};

using THttpsResponse = boost::beast::http::response<boost::beast::http::string_body>;

// One request per fresh TLS connection to a fixed endpoint, made on the calling thread: the HTTP services'
// shared way of sending a stimulus. Any number of calls may run at once; they share only the TLS settings
// and the latest TLS session the service offered, which the next connection resumes to skip the full
// handshake.
class THttpsExchange {
public:
    explicit THttpsExchange(ServiceEndpoint Endpoint);

    // Sends Request, the complete HTTP/1.1 request text, and reads the answer, at most MaxBody bytes of
    // body. Any status counts as an answer. Raises EHttpsUnreachable for everything else, also soon after
    // Stop (when given) is requested: the exchange is given up wherever it is.
    THttpsResponse Send(const std::string& Request, const THttpsTimings& Timings, std::size_t MaxBody,
                        TStopSignal* Stop = nullptr) const;

    const ServiceEndpoint& Endpoint() const { return Where; }

private:
    std::shared_ptr<boost::asio::ssl::context> TlsContext() const;
    std::shared_ptr<ssl_session_st> ResumableSession() const;
    void KeepSession(std::shared_ptr<ssl_session_st> Session) const;

    const ServiceEndpoint Where;

    // Loading the system's trusted roots takes tens of milliseconds, too long to repeat for every stimulus
    // while watching. Made on first use, so constructing does no I/O; a failure is retried.
    mutable std::mutex TlsContextLock;
    mutable std::shared_ptr<boost::asio::ssl::context> CachedTlsContext;
    // Guarded by TlsContextLock too; it belongs to CachedTlsContext, which made it.
    mutable std::shared_ptr<ssl_session_st> LatestSession;
};

// The Host field for Endpoint: the host, with the port unless it is 443, an IPv6 address in brackets.
std::string HostField(const ServiceEndpoint& Endpoint);

// True when Text holds a C0 control character or DEL: in a header value it would let the text write header
// lines of its own.
bool HasControlCharacter(const std::string& Text);
