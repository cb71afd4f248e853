#include "common/Blanks.h"

bool IsBlank(char C) {
    return static_cast<unsigned char>(C) <= 32;
}

std::string_view TrimBlanks(std::string_view Text) {
    while (!Text.empty() && IsBlank(Text.front()))
        Text.remove_prefix(1);
    while (!Text.empty() && IsBlank(Text.back()))
        Text.remove_suffix(1);
    return Text;
}
