#pragma once

#include <openssl/types.h>

// Makes Context judge servers' certificates the way the operating system does. On Linux that is OpenSSL
// with the system's trusted roots. On Windows it is the system's own chain engine, so the roots Windows
// installs on demand and its list of distrusted certificates apply as they do for every other program.
// Raises boost::system::system_error when this cannot be set up.
void UseSystemTrust(SSL_CTX* Context);
