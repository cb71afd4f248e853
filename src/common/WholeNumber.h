#pragma once

#include <cstdint>
#include <string_view>

// Whole-number text: optional leading spaces or tabs, an optional "+" or "-", an optional base prefix ("$",
// "x" or "0x" for hexadecimal, "&" for octal, "%" for binary), then one or more digits of that base up to the
// end of the text. Decimal values must fit a 32-bit signed integer; prefixed values may use all 32 bits and
// are read as two's complement, so "$FFFFFFFF" is -1.

// True, with Value set, when Text is a whole number; Value is left alone otherwise.
bool TryStrToWholeNumber(std::string_view Text, std::int32_t& Value);

// Raises std::runtime_error ("\"<Text>\" is an invalid integer") when Text is not a whole number.
std::int32_t StrToWholeNumber(std::string_view Text);

inline bool IsWholeNumber(std::string_view Text) {
    std::int32_t Ignored = 0;
    return TryStrToWholeNumber(Text, Ignored);
}
