#pragma once

#include <string_view>

// The blanks of the file formats: the space and every control character (codes 32 and below), as the
// files' first writers trimmed them.
bool IsBlank(char C);
// Text without the blanks at either end; those between words stay.
std::string_view TrimBlanks(std::string_view Text);
