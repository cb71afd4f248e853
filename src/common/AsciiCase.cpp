#include "common/AsciiCase.h"

#include <algorithm>

char AsciiLower(char C) {
    return C >= 'A' && C <= 'Z' ? static_cast<char>(C - 'A' + 'a') : C;
}

std::string AsciiLower(std::string_view Text) {
    std::string Lower(Text);
    std::transform(Lower.begin(), Lower.end(), Lower.begin(), [](char C) { return AsciiLower(C); });
    return Lower;
}

bool EqualsIgnoringAsciiCase(std::string_view A, std::string_view B) {
    return A.size() == B.size() && std::equal(A.begin(), A.end(), B.begin(),
                                              [](char X, char Y) { return AsciiLower(X) == AsciiLower(Y); });
}
