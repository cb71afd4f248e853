#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <list>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>

// How much the token listener takes from others on this computer.
struct TTokenListenerLimits {
    // A browser sends its request at once; a connection that sends nothing (browsers open spare ones) is
    // dropped after this.
    std::chrono::milliseconds RequestTimeout = std::chrono::seconds(10);
    std::size_t MaxConnections = 4;
    // How long accepting rests after the system refused a connection (no descriptor left), instead of
    // trying again at once and for ever.
    std::chrono::milliseconds AcceptPause = std::chrono::milliseconds(200);
};

// Takes in new OpenShock API tokens from the browser. The platform's token page makes the token and sends
// the browser to a redirect address with the token in it; this listens at that address, on 127.0.0.1 with a
// random port and, for each wait, a random path that nobody else can guess, for one well-formed
// "GET <path>?token=<token>". It answers the browser with a short page and then hands the token over.
// Requests for other paths, other methods or without a well-formed token are refused and change nothing.
//
// The port is kept from construction to destruction, across waits: a port given up while a browser may
// still come back could be taken by another account on this computer, which would then receive the token.
// A return to the address of a wait that ended (token taken, time run out, given up) gets a page saying
// that the link has expired. A few connections are served at once, each within its own time limit; a new
// one beyond that pushes out the oldest, so idle connections cannot hold up the browser, nor use up the
// program's descriptors.
class TOpenShockTokenListener {
public:
    // Called once per wait, on the listener's own thread: with the token, or with nothing when the time
    // limit passed first. Never called after Cancel, a later Await or the destructor has returned. It must
    // not call the listener.
    using TDoneHandler = std::function<void(std::optional<std::string> Token)>;

    // Takes a port at once. Raises boost::system::system_error when no port can be had.
    explicit TOpenShockTokenListener(TTokenListenerLimits Limits = {});
    // Stops listening without calling Done, and waits for a call of Done under way.
    ~TOpenShockTokenListener();
    TOpenShockTokenListener(const TOpenShockTokenListener&) = delete;
    TOpenShockTokenListener& operator=(const TOpenShockTokenListener&) = delete;

    // Waits for one return at a new address, ending the wait before without calling its Done. Gives the
    // redirect address, "http://127.0.0.1:<port>/<path>?token=%": the platform puts the token in place of
    // the "%".
    std::string Await(TDoneHandler Done, std::chrono::milliseconds TimeLimit = std::chrono::minutes(2));
    // Ends the wait without calling its Done, and waits for a call of Done under way.
    void Cancel();
    std::uint16_t Port() const { return ListeningPort; }

private:
    boost::asio::awaitable<void> Accept();
    boost::asio::awaitable<void> Serve(boost::asio::ip::tcp::socket Socket);
    // Ends wait ThisWait with Token, calling its Done, unless it was ended before.
    void Finish(unsigned ThisWait, std::optional<std::string> Token, bool TimeRanOut);

    const TTokenListenerLimits Limits;
    // The wait, shared by the caller's thread and the listener's thread.
    std::mutex Mutex;
    unsigned Wait = 0;    // counts the waits begun and ended by the caller
    std::string WaitPath; // empty while no wait is on
    TDoneHandler WaitDone;
    std::set<std::string> ExpiredPaths;
    // Held while Done runs, so that Cancel can wait for it.
    std::mutex DoneMutex;
    // The connections being served, oldest first; only touched on the listener's thread. Declared before Io:
    // connections still open when Io goes take themselves off the list.
    std::list<boost::asio::ip::tcp::socket*> Connections;
    boost::asio::io_context Io;
    boost::asio::ip::tcp::acceptor Acceptor;
    boost::asio::steady_timer Limit;
    std::uint16_t ListeningPort = 0;
    std::thread Thread;
};

// The web site that belongs to the OpenShock API server at Server (blank: the public one). Raises
// EOpenShockError when Server is not a valid server address.
std::string OpenShockWebSite(std::string_view Server);

// The platform's page, on WebSite, that makes a token allowed to control shockers and sends the browser to
// RedirectUri with the token.
std::string OpenShockTokenPageUrl(std::string_view WebSite, std::string_view RedirectUri);

// A page that sends the browser on to Url at once, with a link for a browser that does not go by itself.
std::string OpenShockForwardingPage(std::string_view Url);
