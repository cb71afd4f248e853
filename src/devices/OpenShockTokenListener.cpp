#include "devices/OpenShockTokenListener.h"

#include "devices/OpenShockDevice.h"
#include "devices/PrivateSocket.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/system/system_error.hpp>

#include <openssl/rand.h>

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using asio::ip::tcp;

namespace {

// The platform's tokens are 64 letters and digits; its limit for any token is 256 characters.
constexpr std::size_t MaxTokenLength = 256;

// 128 random bits in hex: the path nobody but the platform's page learns.
std::string RandomPath() {
    unsigned char Bytes[16];
    if (RAND_bytes(Bytes, sizeof Bytes) != 1)
        throw std::runtime_error("No random numbers could be had for the token address.");
    static constexpr char Hex[] = "0123456789abcdef";
    std::string Path;
    for (unsigned char Byte : Bytes) {
        Path += Hex[Byte >> 4];
        Path += Hex[Byte & 0x0f];
    }
    return Path;
}

// Only the characters that need no escaping in an address, so the token arrives as it was made.
bool IsWellFormedToken(std::string_view Token) {
    return !Token.empty() && Token.size() <= MaxTokenLength &&
           std::all_of(Token.begin(), Token.end(), [](char C) {
               return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || (C >= '0' && C <= '9') ||
                      C == '-' || C == '.' || C == '_' || C == '~';
           });
}

std::string Page(int Status, std::string_view Reason, std::string_view Text) {
    const std::string Body =
        "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Nudgekit</title></head>"
        "<body><p>" +
        std::string(Text) + "</p></body></html>\n";
    return "HTTP/1.1 " + std::to_string(Status) + " " + std::string(Reason) +
           "\r\n"
           "Content-Type: text/html; charset=utf-8\r\n"
           "Cache-Control: no-store\r\n"
           "Referrer-Policy: no-referrer\r\n"
           "Content-Length: " +
           std::to_string(Body.size()) +
           "\r\n"
           "Connection: close\r\n"
           "\r\n" +
           Body;
}

std::string PercentEncoded(std::string_view Text) {
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string Encoded;
    for (char C : Text) {
        const auto Byte = static_cast<unsigned char>(C);
        if ((C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || (C >= '0' && C <= '9') || C == '-' ||
            C == '.' || C == '_' || C == '~') {
            Encoded += C;
        } else {
            Encoded += '%';
            Encoded += Hex[Byte >> 4];
            Encoded += Hex[Byte & 0x0f];
        }
    }
    return Encoded;
}

} // namespace

TOpenShockTokenListener::TOpenShockTokenListener(TTokenListenerLimits Limits)
    : Limits(Limits), Acceptor(Io), Limit(Io) {
    // The browser this listener waits for is started by the program: it must not inherit the socket.
    const tcp::endpoint Loopback(asio::ip::address_v4::loopback(), 0);
    OpenPrivateAcceptor(Acceptor, Loopback.protocol());
    Acceptor.bind(Loopback);
    Acceptor.listen();
    ListeningPort = Acceptor.local_endpoint().port();
    asio::co_spawn(Io, Accept(), asio::detached);
    Thread = std::thread([this] {
        // The time limits wait on the listener's thread for as long as it lives, with or without a wait.
        const auto Work = asio::make_work_guard(Io);
        for (;;) {
            try {
                Io.run();
                return;
            } catch (...) {
                // Only a fault of Done gets here; the port stays ours, and listening goes on.
            }
        }
    });
}

TOpenShockTokenListener::~TOpenShockTokenListener() {
    Cancel();
    Io.stop();
    Thread.join();
}

std::string TOpenShockTokenListener::Await(TDoneHandler Done, std::chrono::milliseconds TimeLimit) {
    Cancel();
    const std::string Path = RandomPath();
    unsigned ThisWait = 0;
    {
        const std::lock_guard Lock(Mutex);
        ThisWait = ++Wait;
        WaitPath = Path;
        WaitDone = std::move(Done);
    }
    // Re-arming the timer drops the time limit of the wait before.
    asio::post(Io, [this, ThisWait, TimeLimit] {
        Limit.expires_after(TimeLimit);
        Limit.async_wait([this, ThisWait](boost::system::error_code Error) {
            if (!Error)
                Finish(ThisWait, std::nullopt, true);
        });
    });
    return "http://127.0.0.1:" + std::to_string(ListeningPort) + "/" + Path + "?token=%";
}

void TOpenShockTokenListener::Cancel() {
    {
        const std::lock_guard Lock(Mutex);
        if (!WaitPath.empty())
            ExpiredPaths.insert(std::exchange(WaitPath, {}));
        WaitDone = nullptr;
        ++Wait;
    }
    // A call of Done under way ends before this returns.
    const std::lock_guard Calling(DoneMutex);
}

void TOpenShockTokenListener::Finish(unsigned ThisWait, std::optional<std::string> Token, bool TimeRanOut) {
    std::unique_lock Lock(Mutex);
    // A wait whose return was taken ends with its token, even when the time runs out while the browser
    // gets its page.
    if (ThisWait != Wait || !WaitDone || (TimeRanOut && WaitPath.empty()))
        return;
    if (!WaitPath.empty())
        ExpiredPaths.insert(std::exchange(WaitPath, {}));
    const TDoneHandler Done = std::exchange(WaitDone, nullptr);
    // Taken before the wait is let go, so that a Cancel from now on waits for the call.
    const std::lock_guard Calling(DoneMutex);
    Lock.unlock();
    Done(std::move(Token));
}

asio::awaitable<void> TOpenShockTokenListener::Accept() {
    asio::steady_timer Pause(Io);
    for (;;) {
        boost::system::error_code Error;
        tcp::socket Socket = co_await Acceptor.async_accept(asio::redirect_error(asio::use_awaitable, Error));
        if (Error == asio::error::operation_aborted || !Acceptor.is_open())
            co_return;
        if (Error) {
            // Out of descriptors (or memory): the connection stays queued and would fail again at once.
            Pause.expires_after(Limits.AcceptPause);
            co_await Pause.async_wait(asio::redirect_error(asio::use_awaitable, Error));
            continue;
        }
        if (Connections.size() >= Limits.MaxConnections) {
            // The oldest has had the longest to send its request; a browser sends it at once.
            boost::system::error_code Ignored;
            Connections.front()->close(Ignored);
            Connections.pop_front();
        }
        asio::co_spawn(Io, Serve(std::move(Socket)), asio::detached);
    }
}

asio::awaitable<void> TOpenShockTokenListener::Serve(tcp::socket Socket) {
    beast::tcp_stream Stream(std::move(Socket));
    // On the list while it is served; Accept takes it off when it pushes this connection out.
    Connections.push_back(&Stream.socket());
    struct TLeave {
        std::list<tcp::socket*>& List;
        tcp::socket* Socket;
        ~TLeave() { List.remove(Socket); }
    } Leave{Connections, &Stream.socket()};

    Stream.expires_after(Limits.RequestTimeout);
    beast::flat_buffer Buffer;
    http::request_parser<http::empty_body> Parser;
    Parser.header_limit(8 * 1024);
    boost::system::error_code Error;
    co_await http::async_read(Stream, Buffer, Parser, asio::redirect_error(asio::use_awaitable, Error));
    if (Error)
        co_return; // not a request we can answer: the connection just closes

    const auto& Request = Parser.get();
    const std::string_view Target = Request.target();
    const std::size_t Question = Target.find('?');
    const std::string_view RequestPath = Target.substr(0, Question);
    const std::string_view Query = Question == std::string_view::npos ? "" : Target.substr(Question + 1);
    constexpr std::string_view TokenField = "token=";
    const std::string Path = RequestPath.empty() ? std::string() : std::string(RequestPath.substr(1));

    std::string Answer;
    std::optional<std::string> Token;
    unsigned ThisWait = 0;
    {
        const std::lock_guard Lock(Mutex);
        ThisWait = Wait;
        if (!RequestPath.starts_with('/') || Path.empty()) {
            Answer = Page(404, "Not Found", "Nothing is here.");
        } else if (ExpiredPaths.contains(Path)) {
            Answer = Page(410, "Gone",
                          "This link has expired. Ask Nudgekit for a new one with \"Get a token in the "
                          "browser...\".");
        } else if (Path != WaitPath) {
            Answer = Page(404, "Not Found", "Nothing is here.");
        } else if (Request.method() != http::verb::get) {
            Answer =
                Page(405, "Method Not Allowed", "Only the browser's return from OpenShock is taken here.");
        } else if (!Query.starts_with(TokenField) || !IsWellFormedToken(Query.substr(TokenField.size()))) {
            Answer = Page(400, "Bad Request", "No well-formed OpenShock API token came with this address.");
        } else {
            Answer = Page(200, "OK",
                          "Nudgekit received the OpenShock API token. You can close this tab and go back to "
                          "Nudgekit.");
            Token = std::string(Query.substr(TokenField.size()));
            // From now on a second return is told that the link has expired.
            ExpiredPaths.insert(std::exchange(WaitPath, {}));
        }
    }
    co_await asio::async_write(Stream, asio::buffer(Answer),
                               asio::redirect_error(asio::use_awaitable, Error));
    Stream.socket().shutdown(tcp::socket::shutdown_send, Error);
    // Only now: the owner may end the wait as soon as it has the token, and the browser should still get its
    // page.
    if (Token)
        Finish(ThisWait, std::move(Token), false);
}

std::string OpenShockWebSite(std::string_view Server) {
    // The platform serves its API at api.<domain> and its web site at <domain>; a self-hosted server is
    // usually laid out the same way, or serves both from one host. The path of the API is left off: the
    // site's pages sit at the root.
    const TOpenShockServer Parsed = ParseOpenShockServer(Server);
    std::string Host = Parsed.Host;
    constexpr std::string_view ApiLabel = "api.";
    if (Host.size() > ApiLabel.size() &&
        std::equal(ApiLabel.begin(), ApiLabel.end(), Host.begin(), [](char A, char B) {
            return A == (B >= 'A' && B <= 'Z' ? static_cast<char>(B - 'A' + 'a') : B);
        }))
        Host.erase(0, ApiLabel.size());
    if (Host.find(':') != std::string::npos)
        Host = "[" + Host + "]";
    if (Parsed.Port != 443)
        Host += ":" + std::to_string(Parsed.Port);
    return "https://" + Host;
}

std::string OpenShockTokenPageUrl(std::string_view WebSite, std::string_view RedirectUri) {
    std::string Site(WebSite);
    while (!Site.empty() && Site.back() == '/')
        Site.pop_back();
    return Site + "/settings/api-tokens/new?name=Nudgekit&permissions=shockers.use&redirect_uri=" +
           PercentEncoded(RedirectUri);
}

std::string OpenShockForwardingPage(std::string_view Url) {
    std::string Escaped;
    for (char C : Url) {
        switch (C) {
        case '&':
            Escaped += "&amp;";
            break;
        case '<':
            Escaped += "&lt;";
            break;
        case '>':
            Escaped += "&gt;";
            break;
        case '"':
            Escaped += "&quot;";
            break;
        case '\'':
            Escaped += "&#39;";
            break;
        default:
            Escaped += C;
        }
    }
    // Both a refresh and a script: a browser may turn either off for local files.
    return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><meta name=\"referrer\" "
           "content=\"no-referrer\">"
           "<meta http-equiv=\"refresh\" content=\"0; url=" +
           Escaped + "\"><title>Nudgekit</title></head>\n<body><p>Opening <a id=\"next\" href=\"" + Escaped +
           "\">the OpenShock page that makes a token</a>.</p>"
           "<script>location.replace(document.getElementById(\"next\").href);</script></body></html>\n";
}
