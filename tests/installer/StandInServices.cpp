// The Pavlok and PiShock services for the installed program under Wine. The fake services listen on the
// real services' port 443, at two local addresses that the test's hosts file gives the real host names,
// with a certificate for those names from a CA made for the run; this program first makes the current
// user's Windows trust that CA, as the installed program checks certificates with the system's chain engine.
// The CA stays in the Root store: the prefix is the test's own and is thrown away with it.
//
// It prints "ready" once both listen, then every Pavlok request ("pavlok: ...") and every message the
// broker receives ("pishock: ..."), one a line with line breaks written as \r\n, until it is ended.
//
// Usage: StandInServices.exe CA_PEM CHAIN_PEM KEY_PEM PAVLOK_ADDRESS BROKER_ADDRESS
#include <windows.h>

#include <wincrypt.h>

#include "support/FakeHttpsServer.h"
#include "support/FakePiShockBroker.h"
#include "support/TestTls.h"

#include <chrono>
#include <fstream>
#include <iostream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

void TrustInCurrentUserRoot(const std::string& CaFile) {
    std::ifstream File(CaFile, std::ios::binary);
    const std::string Pem{std::istreambuf_iterator<char>(File), std::istreambuf_iterator<char>()};
    DWORD Size = 0;
    if (Pem.empty() ||
        !CryptStringToBinaryA(Pem.c_str(), 0, CRYPT_STRING_BASE64HEADER, nullptr, &Size, nullptr, nullptr))
        throw std::runtime_error("The CA file " + CaFile + " holds no certificate.");
    std::vector<BYTE> Der(Size);
    CryptStringToBinaryA(Pem.c_str(), 0, CRYPT_STRING_BASE64HEADER, Der.data(), &Size, nullptr, nullptr);
    HCERTSTORE Store = CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_CURRENT_USER, L"Root");
    if (!Store)
        throw std::runtime_error("The current user's Root store could not be opened.");
    const bool Added = CertAddEncodedCertificateToStore(Store, X509_ASN_ENCODING, Der.data(), Size,
                                                        CERT_STORE_ADD_REPLACE_EXISTING, nullptr);
    CertCloseStore(Store, 0);
    if (!Added)
        throw std::runtime_error("The CA could not be added to the current user's Root store.");
}

// One line per request, whatever line breaks it holds.
std::string OneLine(const std::string& Text) {
    std::string Line;
    for (const char Character : Text) {
        if (Character == '\r')
            Line += "\\r";
        else if (Character == '\n')
            Line += "\\n";
        else
            Line += Character;
    }
    return Line;
}

} // namespace

int main(int Argc, char** Argv) {
    if (Argc != 6) {
        std::cerr << "Usage: StandInServices.exe CA_PEM CHAIN_PEM KEY_PEM PAVLOK_ADDRESS BROKER_ADDRESS\n";
        return 2;
    }
    try {
        TrustInCurrentUserRoot(Argv[1]);
        TFakeHttpsServer Pavlok(MakeServerTlsContext(Argv[2], Argv[3]), Argv[4], 443);
        TFakePiShockBroker Broker(MakeServerTlsContext(Argv[2], Argv[3]), Argv[5], 443);
        std::cout << "ready" << std::endl;

        std::size_t PavlokSeen = 0;
        std::size_t BrokerSeen = 0;
        for (;;) {
            const std::vector<std::string> Requests = Pavlok.Requests();
            for (; PavlokSeen < Requests.size(); ++PavlokSeen)
                std::cout << "pavlok: " << OneLine(Requests[PavlokSeen]) << std::endl;
            const std::vector<TBrokerMessage> Messages = Broker.Messages();
            for (; BrokerSeen < Messages.size(); ++BrokerSeen)
                std::cout << "pishock: " << OneLine(Messages[BrokerSeen].Text) << std::endl;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    } catch (const std::exception& Error) {
        std::cerr << Error.what() << std::endl;
        return 1;
    }
}
