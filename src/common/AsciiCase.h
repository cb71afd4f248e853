#pragma once

#include <string>
#include <string_view>

// Letter case of the ASCII letters only: the file formats and device names compared this way are ASCII,
// and the user's locale must not change what matches.
char AsciiLower(char C);
std::string AsciiLower(std::string_view Text);
bool EqualsIgnoringAsciiCase(std::string_view A, std::string_view B);
