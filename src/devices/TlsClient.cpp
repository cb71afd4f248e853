#include "devices/TlsClient.h"

#include "platform/TlsTrustStore.h"

#include <boost/asio/error.hpp>
#include <boost/asio/ip/address.hpp>
#include <boost/asio/ssl/error.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/system/system_error.hpp>

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

namespace ssl = boost::asio::ssl;

namespace {

[[noreturn]] void ThrowLastOpenSslError() {
    throw boost::system::system_error(static_cast<int>(ERR_get_error()),
                                      boost::asio::error::get_ssl_category());
}

bool IsIpAddress(const std::string& Host) {
    boost::system::error_code Ignored;
    boost::asio::ip::make_address(Host, Ignored);
    return !Ignored;
}

// OpenSSL's own reason ("certificate verify failed"), without the "(SSL routines)" that the ssl category's
// message appends.
std::string DescribeOpenSslError(unsigned long Code) {
    if (const char* Reason = ERR_reason_error_string(Code))
        return Reason;
    return "TLS error";
}

std::string Capitalised(std::string Text) {
    if (!Text.empty() && Text[0] >= 'a' && Text[0] <= 'z')
        Text[0] = static_cast<char>(Text[0] - 'a' + 'A');
    return Text;
}

} // namespace

ssl::context MakeTlsClientContext(const ServiceEndpoint& Endpoint) {
    ssl::context Context(ssl::context::tls_client);
    if (SSL_CTX_set_min_proto_version(Context.native_handle(), TLS1_2_VERSION) != 1)
        ThrowLastOpenSslError();
    Context.set_verify_mode(ssl::verify_peer);
    if (Endpoint.CaFile.empty())
        UseSystemTrust(Context.native_handle());
    else
        Context.load_verify_file(Endpoint.CaFile);
    return Context;
}

void PrepareTlsStream(TTlsStream& Stream, const std::string& Host) {
    SSL* Ssl = Stream.native_handle();
    // OpenSSL checks the name itself, so a mismatch is reported as "hostname mismatch" rather than as an
    // anonymous refusal from a verify callback.
    X509_VERIFY_PARAM* Param = SSL_get0_param(Ssl);
    if (IsIpAddress(Host)) {
        if (X509_VERIFY_PARAM_set1_ip_asc(Param, Host.c_str()) != 1)
            ThrowLastOpenSslError();
    } else {
        X509_VERIFY_PARAM_set_hostflags(Param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
        if (X509_VERIFY_PARAM_set1_host(Param, Host.c_str(), Host.size()) != 1)
            ThrowLastOpenSslError();
        if (SSL_set_tlsext_host_name(Ssl, Host.c_str()) != 1)
            ThrowLastOpenSslError();
    }
    Stream.set_verify_mode(ssl::verify_peer);
}

std::string DescribeNetworkError(const boost::system::error_code& Error) {
    namespace asio_error = boost::asio::error;
    namespace http = boost::beast::http;

    if (Error == boost::beast::error::timeout || Error == asio_error::timed_out)
        return "Timed out";
    if (Error == asio_error::host_not_found || Error == asio_error::host_not_found_try_again ||
        Error == asio_error::no_data)
        return "Host not found";
    // A server that hangs up is reported by the TCP layer as the end of the stream, by TLS as a stream cut
    // short of its close_notify, and by the HTTP parser as the end of the stream or a partial message.
    if (Error == asio_error::eof || Error == ssl::error::stream_truncated ||
        Error == http::error::end_of_stream || Error == http::error::partial_message)
        return "The connection was closed by the server";
    if (Error == http::error::body_limit)
        return "The response was too large";
    if (Error == http::error::header_limit)
        return "The response headers were too large";
    if (Error.category() == http::make_error_code(http::error::bad_version).category())
        return "Malformed response (" + Error.message() + ")";
    if (Error.category() == asio_error::get_ssl_category())
        return DescribeOpenSslError(static_cast<unsigned long>(Error.value()));
    return Capitalised(Error.message());
}

std::string DescribeNetworkError(const boost::system::error_code& Error, TTlsStream& Stream) {
    std::string Description = DescribeNetworkError(Error);
    if (Error.category() == boost::asio::error::get_ssl_category() &&
        ERR_GET_REASON(static_cast<unsigned long>(Error.value())) == SSL_R_CERTIFICATE_VERIFY_FAILED) {
        const long VerifyResult = SSL_get_verify_result(Stream.native_handle());
        if (VerifyResult != X509_V_OK)
            Description += std::string(" (") + X509_verify_cert_error_string(VerifyResult) + ")";
    }
    return Description;
}

std::string DescribeNetworkError(const std::exception& Error) {
    if (const auto* SystemError = dynamic_cast<const boost::system::system_error*>(&Error))
        return DescribeNetworkError(SystemError->code());
    return Error.what();
}
