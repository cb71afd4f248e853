#pragma once

#include <string>
#include <vector>

// A library that the program is built from or loads, as the About box lists it.
struct TAboutComponent {
    std::string Name;
    // The version it was built with (Qt: the one loaded); empty where the library does not say.
    std::string Version;
    // An SPDX expression.
    std::string Licence;
};

// The program's own licence, as an SPDX expression.
extern const char NudgekitLicence[];

// What this build of the program contains or links, in the order the About box shows it: the libraries
// of every build, then those of this platform's.
std::vector<TAboutComponent> AboutComponents();
