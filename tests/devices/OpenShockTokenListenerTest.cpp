#include "devices/OpenShockTokenListener.h"

#include "devices/OpenShockDevice.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <future>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <sys/resource.h>
#include <unistd.h>
#endif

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

// One wait of a listener and what it handed over, with the pieces of its redirect address.
struct TWaiting {
    std::promise<std::optional<std::string>> Outcome;
    std::future<std::optional<std::string>> Result = Outcome.get_future();
    std::atomic<int> Calls{0};
    std::uint16_t Port = 0;
    std::string Path;

    TWaiting(TOpenShockTokenListener& Listener, std::chrono::milliseconds TimeLimit = 2min) {
        const std::string Uri = Listener.Await(
            [this](std::optional<std::string> Token) {
                if (Calls++ == 0)
                    Outcome.set_value(std::move(Token));
            },
            TimeLimit);
        std::smatch Match;
        if (std::regex_match(Uri, Match,
                             std::regex(R"(http://127\.0\.0\.1:(\d+)(/[0-9a-f]{32})\?token=%)"))) {
            Port = static_cast<std::uint16_t>(std::stoi(Match[1]));
            Path = Match[2];
        }
    }
};

// Whether another socket can take the port on 127.0.0.1 now.
bool PortIsFree(std::uint16_t Port) {
    asio::io_context Io;
    tcp::acceptor Other(Io);
    boost::system::error_code Error;
    Other.open(tcp::v4(), Error);
    Other.bind({asio::ip::address_v4::loopback(), Port}, Error);
    return !Error;
}

TEST(OpenShockTokenListener, TakesOneWellFormedReturnFromTheBrowserAndThenSaysTheLinkExpired) {
    TOpenShockTokenListener Listener;
    TWaiting Waiting(Listener);
    ASSERT_NE(Waiting.Port, 0);
    ASSERT_EQ(Waiting.Port, Listener.Port());

    // Refused, and the listener keeps waiting: other paths, other methods, no token or a malformed one.
    const struct {
        std::string Request;
        const char* Status;
    } Refused[] = {
        {Get("/"), "HTTP/1.1 404 "},
        {Get("/favicon.ico"), "HTTP/1.1 404 "},
        {Get(Waiting.Path + "x?token=" + Token), "HTTP/1.1 404 "},
        {Get(Waiting.Path.substr(0, 20) + "?token=" + Token), "HTTP/1.1 404 "},
        {Get(Waiting.Path + "?token=" + Token, "POST"), "HTTP/1.1 405 "},
        {Get(Waiting.Path), "HTTP/1.1 400 "},
        {Get(Waiting.Path + "?token="), "HTTP/1.1 400 "},
        {Get(Waiting.Path + "?token=%"), "HTTP/1.1 400 "}, // the page did not fill it in
        {Get(Waiting.Path + "?token=ab%20cd"), "HTTP/1.1 400 "},
        {Get(Waiting.Path + "?token=" + Token + "&x=1"), "HTTP/1.1 400 "},
        {Get(Waiting.Path + "?name=" + Token), "HTTP/1.1 400 "},
        {Get(Waiting.Path + "?token=" + std::string(257, 'a')), "HTTP/1.1 400 "},
        {"GARBAGE\r\n\r\n", ""}, // not HTTP: the connection just closes
    };
    for (const auto& Case : Refused) {
        SCOPED_TRACE(Case.Request);
        EXPECT_THAT(Browse(Waiting.Port, Case.Request), StartsWith(Case.Status));
    }
    EXPECT_EQ(Waiting.Calls, 0);

    const std::string Page = Browse(Waiting.Port, Get(Waiting.Path + "?token=" + Token));
    EXPECT_THAT(Page, StartsWith("HTTP/1.1 200 OK\r\n"));
    EXPECT_THAT(Page, HasSubstr("Content-Type: text/html; charset=utf-8\r\n"));
    EXPECT_THAT(Page, HasSubstr("received the OpenShock API token. You can close this tab"));
    ASSERT_EQ(Waiting.Result.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(Waiting.Result.get(), Token);

    // A second return is told that the link has expired, and hands nothing over.
    const std::string Second = Browse(Waiting.Port, Get(Waiting.Path + "?token=" + Token));
    EXPECT_THAT(Second, StartsWith("HTTP/1.1 410 "));
    EXPECT_THAT(Second, HasSubstr("This link has expired."));
    EXPECT_EQ(Waiting.Calls, 1);
}

TEST(OpenShockTokenListener, KeepsItsPortAfterEachWayAWaitEnds) {
    // A port given up could be taken by another account, which would then receive the late browser.
    const struct {
        const char* Name;
        std::function<void(TOpenShockTokenListener&, TWaiting&)> End;
        std::optional<std::string> Handed; // what Done got; "none" when it was not called
    } Cases[] = {
        {"TimeRanOut",
         [](TOpenShockTokenListener&, TWaiting& Waiting) {
             ASSERT_EQ(Waiting.Result.wait_for(30s), std::future_status::ready);
         },
         std::nullopt},
        {"Cancelled", [](TOpenShockTokenListener& Listener, TWaiting&) { Listener.Cancel(); }, "none"},
        {"NextWait",
         [](TOpenShockTokenListener& Listener, TWaiting&) {
             TWaiting Next(Listener);
             EXPECT_EQ(Next.Port, Listener.Port());
         },
         "none"},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TOpenShockTokenListener Listener;
        TWaiting Waiting(Listener, std::string(Case.Name) == "TimeRanOut" ? 300ms : 2min);
        Case.End(Listener, Waiting);
        EXPECT_FALSE(PortIsFree(Waiting.Port));
        const std::string Late = Browse(Waiting.Port, Get(Waiting.Path + "?token=" + Token));
        EXPECT_THAT(Late, StartsWith("HTTP/1.1 410 "));
        EXPECT_THAT(Late, HasSubstr("This link has expired."));
        if (Case.Handed == "none") {
            EXPECT_EQ(Waiting.Calls, 0);
        } else {
            EXPECT_EQ(Waiting.Calls, 1);
            EXPECT_EQ(Waiting.Result.get(), Case.Handed);
        }
    }
}

TEST(OpenShockTokenListener, IdleConnectionsBeyondTheFewItServesAreDroppedAndDoNotHoldUpTheBrowser) {
    // Idle connections would each hold a descriptor until their time limit, which is far off here.
    TTokenListenerLimits Limits;
    Limits.RequestTimeout = 10min;
    Limits.MaxConnections = 4;
    TOpenShockTokenListener Listener(Limits);
    TWaiting Waiting(Listener);
    asio::io_context Io;
    std::vector<tcp::socket> Idle;
    const std::size_t Extra = 3;
    for (std::size_t I = 0; I < Limits.MaxConnections + Extra; ++I) {
        Idle.emplace_back(Io);
        Idle.back().connect({asio::ip::address_v4::loopback(), Waiting.Port});
    }
    // The oldest ones are closed by the listener: each reads the end of its stream, not a hang.
    for (std::size_t I = 0; I < Extra; ++I) {
        char Byte = 0;
        boost::system::error_code Error;
        Idle[I].read_some(asio::buffer(&Byte, 1), Error);
        EXPECT_EQ(Error, asio::error::eof) << "connection " << I;
    }
    EXPECT_THAT(Browse(Waiting.Port, Get(Waiting.Path + "?token=" + Token)), StartsWith("HTTP/1.1 200 "));
    ASSERT_EQ(Waiting.Result.wait_for(30s), std::future_status::ready);
    EXPECT_EQ(Waiting.Result.get(), Token);
}

#ifndef _WIN32
TEST(OpenShockTokenListener, RestsWhenNoDescriptorIsLeftInsteadOfSpinning) {
    TOpenShockTokenListener Listener;
    TWaiting Waiting(Listener);
    asio::io_context Io;
    tcp::socket Client(Io);
    Client.open(tcp::v4());

    // Every descriptor below a lowered limit in use, then a connection: accepting it fails with EMFILE for
    // as long as that lasts.
    rlimit Old{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &Old), 0);
    std::vector<int> Fillers;
    rlimit Low = Old;
    Low.rlim_cur = static_cast<rlim_t>(Client.native_handle() + 64);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &Low), 0);
    for (int Fd; (Fd = ::dup(Client.native_handle())) >= 0;)
        Fillers.push_back(Fd);
    EXPECT_EQ(errno, EMFILE);
    Client.connect({asio::ip::address_v4::loopback(), Waiting.Port});

    rusage Before{};
    ::getrusage(RUSAGE_SELF, &Before);
    const auto Started = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(1s); // a span to measure over, not a wait for anything
    rusage After{};
    ::getrusage(RUSAGE_SELF, &After);
    const auto Wall = std::chrono::steady_clock::now() - Started;

    for (int Fd : Fillers)
        ::close(Fd);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &Old), 0);
    const auto Cpu = [](const rusage& Usage) {
        return std::chrono::seconds(Usage.ru_utime.tv_sec + Usage.ru_stime.tv_sec) +
               std::chrono::microseconds(Usage.ru_utime.tv_usec + Usage.ru_stime.tv_usec);
    };
    EXPECT_LT(Cpu(After) - Cpu(Before), Wall / 5);

    // Once descriptors are back, the waiting connection is served.
    const std::string Request = Get(Waiting.Path + "?token=" + Token);
    asio::write(Client, asio::buffer(Request));
    std::string Answer;
    boost::system::error_code Error;
    asio::read(Client, asio::dynamic_buffer(Answer), Error);
    EXPECT_THAT(Answer, StartsWith("HTTP/1.1 200 "));
}
#endif

TEST(OpenShockTokenListener, EndingItCallsNobodyAndFreesThePort) {
    std::uint16_t Port = 0;
    std::atomic<int> Calls{0};
    {
        TOpenShockTokenListener Listener;
        Listener.Await([&](std::optional<std::string>) { ++Calls; });
        Port = Listener.Port();
    }
    EXPECT_EQ(Calls, 0);
    EXPECT_EQ(Browse(Port, Get("/")), "refused");
}

TEST(OpenShockForwardingPage, SendsTheBrowserOnToTheAddressItHolds) {
    const std::string Page = OpenShockForwardingPage("https://openshock.app/new?a=1&b=%2F");
    EXPECT_THAT(
        Page,
        HasSubstr(
            "<meta http-equiv=\"refresh\" content=\"0; url=https://openshock.app/new?a=1&amp;b=%2F\">"));
    EXPECT_THAT(Page, HasSubstr("href=\"https://openshock.app/new?a=1&amp;b=%2F\""));
    EXPECT_THAT(Page, HasSubstr("location.replace("));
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
