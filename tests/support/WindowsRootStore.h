#pragma once

#include <string>

// Makes the current user's Windows trust the test CA while it lives, by putting the CA into the user's Root
// store, and takes it out again afterwards; for tests of the system's own certificate checks under Wine (on
// a real Windows, adding a root asks the user first). Raises std::runtime_error when the store refuses.
class TTrustedTestCa {
public:
    TTrustedTestCa();
    ~TTrustedTestCa();
    TTrustedTestCa(const TTrustedTestCa&) = delete;
    TTrustedTestCa& operator=(const TTrustedTestCa&) = delete;

private:
    std::string Sha1Thumbprint;
};
