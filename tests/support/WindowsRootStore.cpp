#include <windows.h>

#include <wincrypt.h>

#include "support/WindowsRootStore.h"

#include "support/TestTls.h"

#include <openssl/pem.h>
#include <openssl/x509.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

std::vector<unsigned char> TestCaDer() {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> File(std::fopen(TestCaFile().c_str(), "rb"), std::fclose);
    if (!File)
        throw std::runtime_error("The test CA file could not be opened.");
    std::unique_ptr<X509, void (*)(X509*)> Ca(PEM_read_X509(File.get(), nullptr, nullptr, nullptr),
                                              X509_free);
    if (!Ca)
        throw std::runtime_error("The test CA file holds no certificate.");
    std::vector<unsigned char> Der(static_cast<std::size_t>(i2d_X509(Ca.get(), nullptr)));
    unsigned char* Out = Der.data();
    i2d_X509(Ca.get(), &Out);
    return Der;
}

HCERTSTORE OpenUserRoot(LPCSTR Provider) {
    return CertOpenStore(Provider, 0, 0, CERT_SYSTEM_STORE_CURRENT_USER, L"Root");
}

} // namespace

TTrustedTestCa::TTrustedTestCa() {
    const std::vector<unsigned char> Der = TestCaDer();
    HCERTSTORE Store = OpenUserRoot(CERT_STORE_PROV_SYSTEM_W);
    if (!Store)
        throw std::runtime_error("The current user's Root store could not be opened.");
    PCCERT_CONTEXT Added = nullptr;
    const bool Ok =
        CertAddEncodedCertificateToStore(Store, X509_ASN_ENCODING, Der.data(), static_cast<DWORD>(Der.size()),
                                         CERT_STORE_ADD_REPLACE_EXISTING, &Added);
    if (Added) {
        BYTE Hash[20];
        DWORD Size = sizeof Hash;
        if (CertGetCertificateContextProperty(Added, CERT_SHA1_HASH_PROP_ID, Hash, &Size))
            Sha1Thumbprint.assign(reinterpret_cast<const char*>(Hash), Size);
        CertFreeCertificateContext(Added);
    }
    CertCloseStore(Store, 0);
    if (!Ok || Sha1Thumbprint.empty())
        throw std::runtime_error("The test CA could not be added to the current user's Root store.");
}

TTrustedTestCa::~TTrustedTestCa() {
    // Wine deletes from the Root store only through the registry provider, and only an exact match found
    // by thumbprint (its loose "existing certificate" search can hit another root).
    HCERTSTORE Store = OpenUserRoot(CERT_STORE_PROV_SYSTEM_REGISTRY_W);
    if (!Store)
        return;
    CRYPT_HASH_BLOB Hash{static_cast<DWORD>(Sha1Thumbprint.size()),
                         reinterpret_cast<BYTE*>(Sha1Thumbprint.data())};
    PCCERT_CONTEXT Found = nullptr;
    while ((Found = CertFindCertificateInStore(Store, X509_ASN_ENCODING, 0, CERT_FIND_SHA1_HASH, &Hash,
                                               nullptr)) != nullptr)
        if (!CertDeleteCertificateFromStore(Found)) // frees Found either way
            break;
    CertCloseStore(Store, 0);
}
