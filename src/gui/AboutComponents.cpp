#include "gui/AboutComponents.h"

#include <QtGlobal>

#include <boost/version.hpp>
#include <nlohmann/json.hpp>
#include <openssl/crypto.h>

#include <string>

#ifndef _WIN32
#include <wayland-version.h>
#endif

const char NudgekitLicence[] = "GPL-3.0-or-later";

namespace {

std::string Dotted(int Major, int Minor, int Patch) {
    return std::to_string(Major) + "." + std::to_string(Minor) + "." + std::to_string(Patch);
}

} // namespace

std::vector<TAboutComponent> AboutComponents() {
    std::vector<TAboutComponent> Components = {
        {"Qt", qVersion(), "LGPL-3.0-only"},
        {"OpenSSL", OpenSSL_version(OPENSSL_VERSION_STRING), "Apache-2.0"},
        {"Boost (Asio, Beast)",
         Dotted(BOOST_VERSION / 100000, BOOST_VERSION / 100 % 1000, BOOST_VERSION % 100), "BSL-1.0"},
        {"JSON for Modern C++ (nlohmann/json)",
         Dotted(NLOHMANN_JSON_VERSION_MAJOR, NLOHMANN_JSON_VERSION_MINOR, NLOHMANN_JSON_VERSION_PATCH),
         "MIT"},
    };
#ifdef _WIN32
    // The MinGW-w64 runtime DLLs beside the program.
    Components.push_back({"GCC runtime (libstdc++, libgcc)",
                          Dotted(__GNUC__, __GNUC_MINOR__, __GNUC_PATCHLEVEL__),
                          "GPL-3.0-or-later WITH GCC-exception-3.1"});
    Components.push_back({"MinGW-w64 winpthreads", "", "MIT AND BSD-3-Clause"});
#else
    Components.push_back({"sdbus-c++", "", "LGPL-2.1-or-later"});
    Components.push_back({"Wayland client library", WAYLAND_VERSION, "MIT"});
    Components.push_back({"XCB", "", "MIT"});
    Components.push_back({"wlr-foreign-toplevel-management protocol", "", "HPND-sell-variant"});
#endif
    return Components;
}
