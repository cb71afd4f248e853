// Certificates judged by Windows' own chain engine, as the program does against the real services: the fake
// services are trusted only through the test CA in the current user's Root store, never through a CA file.
#include "devices/PavlokDevice.h"
#include "devices/PiShockDevice.h"
#include "devices/TlsClient.h"

#include "support/FakeHttpsServer.h"
#include "support/FakePiShockBroker.h"
#include "support/WindowsRootStore.h"

#include <boost/asio/io_context.hpp>

#include <gmock/gmock.h>

#include <chrono>
#include <memory>
#include <string>

using ::testing::HasSubstr;

namespace {

using namespace std::chrono_literals;

// Where a fake service listens, with no CA file: the system decides.
ServiceEndpoint SystemTrusted(std::uint16_t Port) {
    return {"localhost", Port, "", {}};
}

std::string PavlokFailure(const ServiceEndpoint& Endpoint) {
    TPavlokDevice Device("token", Endpoint, {5000ms, 5000ms});
    try {
        Device.Zap(70);
    } catch (const EPavlokError& Error) {
        return Error.what();
    }
    return "";
}

// One handshake with the fake server at 127.0.0.1, proving Host.
std::string HandshakeFailure(const TFakeHttpsServer& Server, const std::string& Host) {
    namespace asio = boost::asio;
    asio::io_context Io;
    auto Context = MakeTlsClientContext(SystemTrusted(Server.Port()));
    TTlsStream Stream(Io, Context);
    PrepareTlsStream(Stream, Host);
    boost::beast::get_lowest_layer(Stream).connect(
        asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), Server.Port()));
    boost::system::error_code Error;
    Stream.handshake(asio::ssl::stream_base::client, Error);
    if (!Error) {
        Stream.shutdown(Error);
        return "";
    }
    return DescribeNetworkError(Error, Stream);
}

class WindowsTrustTest : public ::testing::Test {
protected:
    TTrustedTestCa TrustedCa;
};

TEST_F(WindowsTrustTest, StimuliReachServicesWhoseRootTheSystemTrusts) {
    TFakeHttpsServer Pavlok;
    EXPECT_EQ(PavlokFailure(SystemTrusted(Pavlok.Port())), "");
    EXPECT_EQ(Pavlok.Requests().size(), 1u);

    TFakePiShockBroker Broker;
    TPiShockDevice Device("ann", "key", 1, 2, 3, {}, SystemTrusted(Broker.Port()));
    Device.Vibrate(20);
    ASSERT_FALSE(Broker.Messages().empty());
    EXPECT_THAT(Broker.Messages().back().Text, HasSubstr(R"("m" : "v", "i" : 20)"));
}

TEST_F(WindowsTrustTest, RefusesWhatTheSystemDoesNotTrust) {
    TFakeHttpsServer Impostor(TTestCertificate::Untrusted);
    EXPECT_EQ(PavlokFailure(SystemTrusted(Impostor.Port())),
              "Could not reach the Pavlok API: certificate verify failed (self-signed certificate)");
    EXPECT_TRUE(Impostor.Requests().empty());

    TFakeHttpsServer Server;
    EXPECT_EQ(HandshakeFailure(Server, "localhost"), "");
    EXPECT_EQ(HandshakeFailure(Server, "api.pavlok.com"), "certificate verify failed (hostname mismatch)");
}

} // namespace
