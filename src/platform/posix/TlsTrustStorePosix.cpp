#include "platform/TlsTrustStore.h"

#include <boost/asio/ssl/error.hpp>
#include <boost/system/system_error.hpp>

#include <openssl/err.h>
#include <openssl/ssl.h>

void UseSystemTrust(SSL_CTX* Context) {
    if (SSL_CTX_set_default_verify_paths(Context) != 1)
        throw boost::system::system_error(static_cast<int>(ERR_get_error()),
                                          boost::asio::error::get_ssl_category());
}
