#include "support/TestTls.h"

#include <openssl/ssl.h>

#include <stdexcept>

namespace {

std::string CertsPath(const char* FileName) {
    return std::string(NUDGEKIT_TEST_CERTS_DIR) + "/" + FileName;
}

} // namespace

std::string TestCaFile() {
    return CertsPath("ca.pem");
}

boost::asio::ssl::context MakeTestServerTlsContext(TTestCertificate Certificate) {
    const bool Trusted = Certificate == TTestCertificate::Trusted;
    return MakeServerTlsContext(CertsPath(Trusted ? "server.pem" : "untrusted.pem"),
                                CertsPath(Trusted ? "server.key" : "untrusted.key"));
}

boost::asio::ssl::context MakeServerTlsContext(const std::string& ChainFile, const std::string& KeyFile) {
    namespace ssl = boost::asio::ssl;
    ssl::context Context(ssl::context::tls_server);
    if (SSL_CTX_set_min_proto_version(Context.native_handle(), TLS1_2_VERSION) != 1)
        throw std::runtime_error("Could not restrict the test server to TLS 1.2 or later.");
    Context.use_certificate_chain_file(ChainFile);
    Context.use_private_key_file(KeyFile, ssl::context::pem);
    return Context;
}

ServiceEndpoint TestEndpoint(std::uint16_t Port) {
    return {"localhost", Port, TestCaFile(), {}};
}
