#pragma once

#include "devices/ServiceEndpoint.h"

#include <boost/asio/ssl/context.hpp>
#include <boost/asio/ssl/stream.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/system/error_code.hpp>

#include <exception>
#include <string>

// The TLS pieces both services share: how we trust a server, and how a failure reads to the user.

using TTlsStream = boost::asio::ssl::stream<boost::beast::tcp_stream>;

// A client context that insists on TLS 1.2 or later and verifies the server's certificate chain against
// Endpoint.CaFile when one is given, else against the system's trusted roots. Raises
// boost::system::system_error when the CA file cannot be read.
boost::asio::ssl::context MakeTlsClientContext(const ServiceEndpoint& Endpoint);

// Gets Stream ready to shake hands with Host: sends Host for server name indication (unless it is an IP
// address, which SNI does not carry) and makes the handshake fail unless the certificate names Host.
// Raises boost::system::system_error when OpenSSL refuses the settings.
void PrepareTlsStream(TTlsStream& Stream, const std::string& Host);

// A failure of the network or TLS layers as a fragment that reads well after "Could not reach ...: ":
// "Connection refused", "Host not found", "Timed out", "certificate verify failed". No category names or
// numeric codes.
std::string DescribeNetworkError(const boost::system::error_code& Error);

// The same, and when the handshake on Stream failed because the certificate was refused, why it was
// ("certificate verify failed (self-signed certificate)").
std::string DescribeNetworkError(const boost::system::error_code& Error, TTlsStream& Stream);

// An exception from the network layers: the code of a boost::system::system_error described as above,
// else the exception's own message.
std::string DescribeNetworkError(const std::exception& Error);
