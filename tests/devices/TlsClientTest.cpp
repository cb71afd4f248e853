#include "devices/TlsClient.h"

#include "support/FakeHttpsServer.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ssl/error.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/http/error.hpp>

#include <gtest/gtest.h>

#include <openssl/err.h>
#include <openssl/ssl.h>

namespace {

namespace asio = boost::asio;

struct THandshake {
    boost::system::error_code Error;
    std::string Description;
};

// One client handshake with the fake server at 127.0.0.1, checking the server's certificate against Host.
THandshake HandshakeAs(const TFakeHttpsServer& Server, const std::string& Host) {
    asio::io_context Io;
    auto Context = MakeTlsClientContext(TestEndpoint(Server.Port()));
    TTlsStream Stream(Io, Context);
    PrepareTlsStream(Stream, Host);
    boost::beast::get_lowest_layer(Stream).connect(
        asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), Server.Port()));
    THandshake Result;
    Stream.handshake(asio::ssl::stream_base::client, Result.Error);
    Result.Description = DescribeNetworkError(Result.Error, Stream);
    if (!Result.Error) {
        // Returns once the server has hung up, so it has recorded this handshake by then.
        boost::system::error_code Ignored;
        Stream.shutdown(Ignored);
    }
    return Result;
}

TEST(TlsClient, TheCertificateMustNameTheHost) {
    TFakeHttpsServer Server;

    EXPECT_FALSE(HandshakeAs(Server, "localhost").Error);
    EXPECT_FALSE(HandshakeAs(Server, "127.0.0.1").Error);
    EXPECT_EQ(HandshakeAs(Server, "api.pavlok.com").Description,
              "certificate verify failed (hostname mismatch)");
    EXPECT_EQ(HandshakeAs(Server, "127.0.0.2").Description,
              "certificate verify failed (IP address mismatch)");
    // SNI carries names only, never an address literal.
    EXPECT_EQ(Server.ServerNames(), (std::vector<std::string>{"localhost", ""}));
}

TEST(TlsClient, FailuresReadAsPlainSentenceFragments) {
    namespace http = boost::beast::http;
    const struct {
        boost::system::error_code Error;
        const char* Text;
    } Cases[] = {
        {boost::beast::error::timeout, "Timed out"},
        {asio::error::connection_refused, "Connection refused"},
        {asio::error::host_not_found, "Host not found"},
        {asio::error::host_not_found_try_again, "Host not found"},
        {asio::error::eof, "The connection was closed by the server"},
        {asio::ssl::error::stream_truncated, "The connection was closed by the server"},
        {http::error::partial_message, "The connection was closed by the server"},
        {http::error::bad_status, "Malformed response (bad status)"},
        {{static_cast<int>(ERR_PACK(ERR_LIB_SSL, 0, SSL_R_WRONG_VERSION_NUMBER)),
          asio::error::get_ssl_category()},
         "wrong version number"},
    };
    for (const auto& Case : Cases)
        EXPECT_EQ(DescribeNetworkError(Case.Error), Case.Text) << Case.Error.message();
}

} // namespace
