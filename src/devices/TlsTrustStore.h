#pragma once

#include <openssl/types.h>

// Makes Context trust the roots the operating system trusts. OpenSSL knows where they live on Linux; on
// Windows they are in the system certificate store, which OpenSSL does not read by itself. Raises
// boost::system::system_error when they cannot be loaded.
void AddSystemTrustedRoots(SSL_CTX* Context);
