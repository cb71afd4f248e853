#pragma once

#include <boost/asio/awaitable.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

// Takes in one new OpenShock API token from the browser. The platform's token page makes the token and
// sends the browser to a redirect address with the token in it; this listens at that address, on
// 127.0.0.1 with a random port and a random path that nobody else can guess, for one well-formed
// "GET <path>?token=<token>". It stops listening, answers the browser with a short page and then hands the
// token over. Requests for other paths, other methods or without a well-formed token are refused and change
// nothing. It gives up after the time limit.
class TOpenShockTokenListener {
public:
    // Called once, on the listener's own thread: with the token, or with nothing when the time limit
    // passed first. Never called after the destructor has returned. It must not destroy the listener.
    using TDoneHandler = std::function<void(std::optional<std::string> Token)>;

    // Listens at once. Raises boost::system::system_error when no port can be had.
    explicit TOpenShockTokenListener(TDoneHandler Done,
                                     std::chrono::milliseconds TimeLimit = std::chrono::minutes(2));
    // Stops listening without calling Done, and waits for a call of Done under way.
    ~TOpenShockTokenListener();
    TOpenShockTokenListener(const TOpenShockTokenListener&) = delete;
    TOpenShockTokenListener& operator=(const TOpenShockTokenListener&) = delete;

    // "http://127.0.0.1:<port>/<path>?token=%": the platform puts the token in place of the "%".
    const std::string& RedirectUri() const { return Redirect; }

private:
    boost::asio::awaitable<void> Accept();
    boost::asio::awaitable<void> Serve(boost::asio::ip::tcp::socket Socket);
    // Closes the door to further requests and ends the time limit; false when that was done before.
    bool StopListening();

    TDoneHandler Done;
    boost::asio::io_context Io;
    boost::asio::ip::tcp::acceptor Acceptor;
    boost::asio::steady_timer Limit;
    const std::string Path;
    std::string Redirect;
    bool Finished = false; // only touched on the listener's thread
    std::thread Thread;
};

// The web site that belongs to the OpenShock API server at Server (blank: the public one). Raises
// EOpenShockError when Server is not a valid server address.
std::string OpenShockWebSite(std::string_view Server);

// The platform's page, on WebSite, that makes a token allowed to control shockers and sends the browser to
// RedirectUri with the token.
std::string OpenShockTokenPageUrl(std::string_view WebSite, std::string_view RedirectUri);
