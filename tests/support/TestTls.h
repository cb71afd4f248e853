#pragma once

#include "devices/ServiceEndpoint.h"

#include <boost/asio/ssl/context.hpp>

#include <cstdint>
#include <string>

// The test CA and the certificates of the fake services, from tests/support/certs.

// The PEM file of the test CA; a client that trusts it accepts the fake services' normal certificate.
std::string TestCaFile();

enum class TTestCertificate {
    Trusted,  // signed by the test CA, for localhost and 127.0.0.1
    Untrusted // self-signed, same names: a client trusting only the test CA must refuse it
};

// A server context for the fake services, TLS 1.2 or later, presenting Certificate.
boost::asio::ssl::context MakeTestServerTlsContext(TTestCertificate Certificate = TTestCertificate::Trusted);
// The same with a certificate chain and key from PEM files, for fakes that stand in for the real host names.
boost::asio::ssl::context MakeServerTlsContext(const std::string& ChainFile, const std::string& KeyFile);

// Where a device finds a fake service listening on 127.0.0.1:Port. The host is "localhost" so that the
// client sends SNI and checks a DNS name, as it does against the real services.
ServiceEndpoint TestEndpoint(std::uint16_t Port);
