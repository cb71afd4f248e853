#include "devices/OpenShockTokenListener.h"

#include "devices/OpenShockDevice.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <optional>
#include <regex>
#include <string>

using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

using namespace std::chrono_literals;
namespace asio = boost::asio;
using asio::ip::tcp;

const std::string Token = "Q7xv2LmN9pRt4sWy8zAb3cDe6fGh1iJk5lMn0oPq7rSt2uVw9xYz4aBc8dEf3gHi";

// What a browser gets for Request sent to 127.0.0.1:Port, or "refused" when nothing listens there.
std::string Browse(std::uint16_t Port, const std::string& Request) {
    asio::io_context Io;
    tcp::socket Socket(Io);
    boost::system::error_code Error;
    Socket.connect({asio::ip::address_v4::loopback(), Port}, Error);
    if (Error)
        return "refused";
    asio::write(Socket, asio::buffer(Request), Error);
    std::string Answer;
    asio::read(Socket, asio::dynamic_buffer(Answer), Error);
    return Answer;
}

std::string Get(const std::string& Target, const std::string& Method = "GET") {
    return Method + " " + Target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nUser-Agent: Browser\r\n\r\n";
}

// The listener and what it handed over, with the pieces of its redirect address.
struct TListening {
    std::promise<std::optional<std::string>> Outcome;
    std::future<std::optional<std::string>> Result = Outcome.get_future();
    std::atomic<int> Calls{0};
    TOpenShockTokenListener Listener;
    std::uint16_t Port = 0;
    std::string Path;

    explicit TListening(std::chrono::milliseconds TimeLimit = 2min)
        : Listener(
              [this](std::optional<std::string> Token) {
                  if (Calls++ == 0)
                      Outcome.set_value(std::move(Token));
              },
              TimeLimit) {
        std::smatch Match;
        const std::string& Uri = Listener.RedirectUri();
        if (std::regex_match(Uri, Match,
                             std::regex(R"(http://127\.0\.0\.1:(\d+)(/[0-9a-f]{32})\?token=%)"))) {
            Port = static_cast<std::uint16_t>(std::stoi(Match[1]));
            Path = Match[2];
        }
    }
};

TEST(OpenShockTokenListener, TakesOneWellFormedReturnFromTheBrowserAndThenStops) {
    TListening Listening;
    ASSERT_NE(Listening.Port, 0) << Listening.Listener.RedirectUri();

    // Refused, and the listener keeps waiting: other paths, other methods, no token or a malformed one.
    const struct {
        std::string Request;
        const char* Status;
    } Refused[] = {
        {Get("/"), "HTTP/1.1 404 "},
        {Get("/favicon.ico"), "HTTP/1.1 404 "},
        {Get(Listening.Path + "x?token=" + Token), "HTTP/1.1 404 "},
        {Get(Listening.Path.substr(0, 20) + "?token=" + Token), "HTTP/1.1 404 "},
        {Get(Listening.Path + "?token=" + Token, "POST"), "HTTP/1.1 405 "},
        {Get(Listening.Path), "HTTP/1.1 400 "},
        {Get(Listening.Path + "?token="), "HTTP/1.1 400 "},
        {Get(Listening.Path + "?token=%"), "HTTP/1.1 400 "}, // the page did not fill it in
        {Get(Listening.Path + "?token=ab%20cd"), "HTTP/1.1 400 "},
        {Get(Listening.Path + "?token=" + Token + "&x=1"), "HTTP/1.1 400 "},
        {Get(Listening.Path + "?name=" + Token), "HTTP/1.1 400 "},
        {Get(Listening.Path + "?token=" + std::string(257, 'a')), "HTTP/1.1 400 "},
        {"GARBAGE\r\n\r\n", ""}, // not HTTP: the connection just closes
    };
    for (const auto& Case : Refused) {
        SCOPED_TRACE(Case.Request);
        EXPECT_THAT(Browse(Listening.Port, Case.Request), StartsWith(Case.Status));
    }
    EXPECT_EQ(Listening.Calls, 0);

    const std::string Page = Browse(Listening.Port, Get(Listening.Path + "?token=" + Token));
    EXPECT_THAT(Page, StartsWith("HTTP/1.1 200 OK\r\n"));
    EXPECT_THAT(Page, HasSubstr("Content-Type: text/html; charset=utf-8\r\n"));
    EXPECT_THAT(Page, HasSubstr("received the OpenShock API token. You can close this tab"));
    ASSERT_EQ(Listening.Result.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(Listening.Result.get(), Token);

    // It listens no more: a second return is refused.
    EXPECT_EQ(Browse(Listening.Port, Get(Listening.Path + "?token=" + Token)), "refused");
    EXPECT_EQ(Listening.Calls, 1);
}

TEST(OpenShockTokenListener, EachListenerHasItsOwnAddress) {
    TListening First;
    TListening Second;
    EXPECT_NE(First.Path, Second.Path);
    EXPECT_NE(First.Port, Second.Port);
    // The path of one is nothing to the other.
    EXPECT_THAT(Browse(Second.Port, Get(First.Path + "?token=" + Token)), StartsWith("HTTP/1.1 404 "));
}

TEST(OpenShockTokenListener, GivesUpAtTheTimeLimit) {
    const auto Started = std::chrono::steady_clock::now();
    TListening Listening(300ms);
    ASSERT_EQ(Listening.Result.wait_for(30s), std::future_status::ready);
    EXPECT_EQ(Listening.Result.get(), std::nullopt);
    EXPECT_GE(std::chrono::steady_clock::now() - Started, 300ms);
    EXPECT_EQ(Browse(Listening.Port, Get(Listening.Path + "?token=" + Token)), "refused");
    EXPECT_EQ(Listening.Calls, 1);
}

TEST(OpenShockTokenListener, ASilentConnectionDoesNotHoldUpTheBrowser) {
    TListening Listening;
    asio::io_context Io;
    tcp::socket Silent(Io);
    Silent.connect({asio::ip::address_v4::loopback(), Listening.Port});
    EXPECT_THAT(Browse(Listening.Port, Get(Listening.Path + "?token=" + Token)), StartsWith("HTTP/1.1 200 "));
    ASSERT_EQ(Listening.Result.wait_for(10s), std::future_status::ready);
}

TEST(OpenShockTokenListener, StoppingItEarlyCallsNobody) {
    std::atomic<int> Calls{0};
    std::uint16_t Port = 0;
    {
        TOpenShockTokenListener Listener([&](std::optional<std::string>) { ++Calls; });
        Port = static_cast<std::uint16_t>(std::stoi(Listener.RedirectUri().substr(17)));
    }
    EXPECT_EQ(Calls, 0);
    EXPECT_EQ(Browse(Port, Get("/")), "refused");
}

TEST(OpenShockTokenPage, OnTheWebSiteThatBelongsToTheServer) {
    const std::string Redirect = "http://127.0.0.1:41234/0123456789abcdef0123456789abcdef?token=%";
    EXPECT_EQ(
        OpenShockTokenPageUrl(OpenShockWebSite(""), Redirect),
        "https://openshock.app/settings/api-tokens/new?name=Nudgekit&permissions=shockers.use&redirect_uri="
        "http%3A%2F%2F127.0.0.1%3A41234%2F0123456789abcdef0123456789abcdef%3Ftoken%3D%25");

    const struct {
        const char* Server;
        const char* WebSite;
    } Cases[] = {
        {"", "https://openshock.app"},
        {"https://api.openshock.app", "https://openshock.app"},
        {"https://API.shock.example.org:8443/v/", "https://shock.example.org:8443"},
        {"https://shock.example.org/api", "https://shock.example.org"},
        {"https://192.168.1.20:5001", "https://192.168.1.20:5001"},
        {"https://[fd00::20]", "https://[fd00::20]"},
    };
    for (const auto& Case : Cases)
        EXPECT_EQ(OpenShockWebSite(Case.Server), Case.WebSite) << Case.Server;
    EXPECT_THROW(OpenShockWebSite("http://shock.example.org"), EOpenShockError);
}

} // namespace
