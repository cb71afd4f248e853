// wincrypt.h defines names that OpenSSL uses too; OpenSSL's headers undo them when they come after it.
#include <windows.h>

#include <wincrypt.h>

#include "platform/TlsTrustStore.h"

#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include <memory>
#include <string>
#include <vector>

namespace {

struct TStoreCloser {
    void operator()(void* Store) const { CertCloseStore(Store, 0); }
};
using TStore = std::unique_ptr<void, TStoreCloser>;

struct TChainFreer {
    void operator()(const CERT_CHAIN_CONTEXT* Chain) const { CertFreeCertificateChain(Chain); }
};
using TChain = std::unique_ptr<const CERT_CHAIN_CONTEXT, TChainFreer>;

struct TCertificateFreer {
    void operator()(const CERT_CONTEXT* Certificate) const { CertFreeCertificateContext(Certificate); }
};
using TCertificate = std::unique_ptr<const CERT_CONTEXT, TCertificateFreer>;

std::vector<unsigned char> DerOf(X509* Certificate) {
    const int Length = i2d_X509(Certificate, nullptr);
    if (Length <= 0)
        return {};
    std::vector<unsigned char> Der(static_cast<std::size_t>(Length));
    unsigned char* Out = Der.data();
    i2d_X509(Certificate, &Out);
    return Der;
}

TCertificate WindowsCertificateOf(X509* Certificate) {
    const std::vector<unsigned char> Der = DerOf(Certificate);
    if (Der.empty())
        return nullptr;
    return TCertificate(CertCreateCertificateContext(X509_ASN_ENCODING | PKCS_7_ASN_ENCODING, Der.data(),
                                                     static_cast<DWORD>(Der.size())));
}

std::wstring Widened(const char* Ascii) {
    std::wstring Wide;
    for (; *Ascii; ++Ascii)
        Wide += static_cast<wchar_t>(static_cast<unsigned char>(*Ascii));
    return Wide;
}

// The name the handshake must prove: the host set on the connection (a DNS name or an IP address).
std::string ExpectedServerName(X509_STORE_CTX* Store) {
    X509_VERIFY_PARAM* Param = X509_STORE_CTX_get0_param(Store);
    if (const char* Host = X509_VERIFY_PARAM_get0_host(Param, 0))
        return Host;
    if (char* Address = X509_VERIFY_PARAM_get1_ip_asc(Param)) {
        std::string Text = Address;
        OPENSSL_free(Address);
        return Text;
    }
    return {};
}

// The chain engine's verdict in OpenSSL's terms, so that a refusal reads the same on every platform.
int OpenSslErrorFor(DWORD PolicyError) {
    switch (PolicyError) {
    case static_cast<DWORD>(CERT_E_CN_NO_MATCH):
        return X509_V_ERR_HOSTNAME_MISMATCH;
    case static_cast<DWORD>(CERT_E_EXPIRED):
        return X509_V_ERR_CERT_HAS_EXPIRED;
    case static_cast<DWORD>(CRYPT_E_REVOKED):
        return X509_V_ERR_CERT_REVOKED;
    case static_cast<DWORD>(CERT_E_UNTRUSTEDROOT):
    case static_cast<DWORD>(CERT_E_CHAINING):
        return X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY;
    case static_cast<DWORD>(CERT_E_WRONG_USAGE):
        return X509_V_ERR_INVALID_PURPOSE;
    default:
        return X509_V_ERR_CERT_UNTRUSTED;
    }
}

// Replaces OpenSSL's own chain building for a connection: the server's certificate and the intermediates
// it sent go to CertGetCertificateChain, and the result must pass the SSL policy for the server's name.
int VerifyWithChainEngine(X509_STORE_CTX* Store, void*) {
    X509* Leaf = X509_STORE_CTX_get0_cert(Store);
    const TCertificate LeafCertificate = Leaf ? WindowsCertificateOf(Leaf) : nullptr;
    const TStore Intermediates(
        CertOpenStore(CERT_STORE_PROV_MEMORY, 0, 0, CERT_STORE_CREATE_NEW_FLAG, nullptr));
    if (!LeafCertificate || !Intermediates) {
        X509_STORE_CTX_set_error(Store, X509_V_ERR_UNSPECIFIED);
        return 0;
    }
    if (STACK_OF(X509)* Sent = X509_STORE_CTX_get0_untrusted(Store))
        for (int Index = 0; Index < sk_X509_num(Sent); ++Index)
            if (const TCertificate Certificate = WindowsCertificateOf(sk_X509_value(Sent, Index)))
                CertAddCertificateContextToStore(Intermediates.get(), Certificate.get(),
                                                 CERT_STORE_ADD_ALWAYS, nullptr);

    LPSTR ServerAuthentication[] = {const_cast<LPSTR>(szOID_PKIX_KP_SERVER_AUTH)};
    CERT_CHAIN_PARA ChainPara{};
    ChainPara.cbSize = sizeof ChainPara;
    ChainPara.RequestedUsage.dwType = USAGE_MATCH_TYPE_AND;
    ChainPara.RequestedUsage.Usage.cUsageIdentifier = 1;
    ChainPara.RequestedUsage.Usage.rgpszUsageIdentifier = ServerAuthentication;
    PCCERT_CHAIN_CONTEXT RawChain = nullptr;
    if (!CertGetCertificateChain(nullptr, LeafCertificate.get(), nullptr, Intermediates.get(), &ChainPara, 0,
                                 nullptr, &RawChain)) {
        X509_STORE_CTX_set_error(Store, X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY);
        return 0;
    }
    const TChain Chain(RawChain);

    const std::string ServerName = ExpectedServerName(Store);
    std::wstring WideServerName = Widened(ServerName.c_str());
    SSL_EXTRA_CERT_CHAIN_POLICY_PARA SslPolicy{};
    SslPolicy.cbSize = sizeof SslPolicy;
    SslPolicy.dwAuthType = AUTHTYPE_SERVER;
    SslPolicy.pwszServerName = WideServerName.empty() ? nullptr : WideServerName.data();
    CERT_CHAIN_POLICY_PARA PolicyPara{};
    PolicyPara.cbSize = sizeof PolicyPara;
    PolicyPara.pvExtraPolicyPara = &SslPolicy;
    CERT_CHAIN_POLICY_STATUS Status{};
    Status.cbSize = sizeof Status;
    if (!CertVerifyCertificateChainPolicy(CERT_CHAIN_POLICY_SSL, Chain.get(), &PolicyPara, &Status)) {
        X509_STORE_CTX_set_error(Store, X509_V_ERR_UNSPECIFIED);
        return 0;
    }
    if (Status.dwError != 0) {
        // A lone certificate that signed itself reads as it does where OpenSSL judges.
        const CERT_SIMPLE_CHAIN* Simple = Chain->cChain > 0 ? Chain->rgpChain[0] : nullptr;
        const bool LoneSelfSigned =
            Simple && Simple->cElement == 1 &&
            (Simple->rgpElement[0]->TrustStatus.dwInfoStatus & CERT_TRUST_IS_SELF_SIGNED);
        X509_STORE_CTX_set_error(Store,
                                 LoneSelfSigned && Status.dwError == static_cast<DWORD>(CERT_E_UNTRUSTEDROOT)
                                     ? X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT
                                     : OpenSslErrorFor(Status.dwError));
        return 0;
    }
    // The policy's own name check is trusted on Windows; OpenSSL's repeats it, since not every
    // implementation of the policy compares IP addresses or wildcards as strictly.
    const bool NameMatches =
        ServerName.empty() || (X509_VERIFY_PARAM_get0_host(X509_STORE_CTX_get0_param(Store), 0)
                                   ? X509_check_host(Leaf, ServerName.c_str(), ServerName.size(),
                                                     X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS, nullptr) == 1
                                   : X509_check_ip_asc(Leaf, ServerName.c_str(), 0) == 1);
    if (!NameMatches) {
        X509_STORE_CTX_set_error(Store, X509_VERIFY_PARAM_get0_host(X509_STORE_CTX_get0_param(Store), 0)
                                            ? X509_V_ERR_HOSTNAME_MISMATCH
                                            : X509_V_ERR_IP_ADDRESS_MISMATCH);
        return 0;
    }
    X509_STORE_CTX_set_error(Store, X509_V_OK);
    return 1;
}

} // namespace

void UseSystemTrust(SSL_CTX* Context) {
    SSL_CTX_set_cert_verify_callback(Context, VerifyWithChainEngine, nullptr);
}
