// wincrypt.h defines names that OpenSSL uses too; OpenSSL's headers undo them when they come after it.
#include <windows.h>

#include <wincrypt.h>

#include "devices/TlsTrustStore.h"

#include <boost/system/system_error.hpp>

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

void AddSystemTrustedRoots(SSL_CTX* Context) {
    HCERTSTORE Store = CertOpenSystemStoreW(0, L"ROOT");
    if (!Store)
        throw boost::system::system_error(static_cast<int>(GetLastError()), boost::system::system_category());

    X509_STORE* Trusted = SSL_CTX_get_cert_store(Context);
    PCCERT_CONTEXT Certificate = nullptr;
    while ((Certificate = CertEnumCertificatesInStore(Store, Certificate)) != nullptr) {
        const unsigned char* Der = Certificate->pbCertEncoded;
        // A certificate OpenSSL cannot read is one root fewer, not a reason to trust nothing.
        if (X509* Root = d2i_X509(nullptr, &Der, static_cast<long>(Certificate->cbCertEncoded))) {
            X509_STORE_add_cert(Trusted, Root);
            X509_free(Root);
        }
    }
    CertCloseStore(Store, 0);
    ERR_clear_error();
}
