#include "common/WholeNumber.h"

#include <stdexcept>
#include <string>

namespace {

// The value of Digit in Base, or -1 when it is not a digit of that base.
int DigitValue(char Digit, unsigned Base) {
    int Value = -1;
    if (Digit >= '0' && Digit <= '9')
        Value = Digit - '0';
    else if (Digit >= 'a' && Digit <= 'f')
        Value = Digit - 'a' + 10;
    else if (Digit >= 'A' && Digit <= 'F')
        Value = Digit - 'A' + 10;
    return Value >= 0 && static_cast<unsigned>(Value) < Base ? Value : -1;
}

unsigned TakeBasePrefix(std::string_view& Text) {
    if (Text.starts_with("0x")) {
        Text.remove_prefix(2);
        return 16;
    }
    if (Text.empty())
        return 10;
    switch (Text.front()) {
    case '$':
    case 'x':
        Text.remove_prefix(1);
        return 16;
    case '&':
        Text.remove_prefix(1);
        return 8;
    case '%':
        Text.remove_prefix(1);
        return 2;
    default:
        return 10;
    }
}

} // namespace

bool TryStrToWholeNumber(std::string_view Text, std::int32_t& Value) {
    std::string_view Rest = Text;
    while (!Rest.empty() && (Rest.front() == ' ' || Rest.front() == '\t'))
        Rest.remove_prefix(1);
    bool Negative = false;
    if (!Rest.empty() && (Rest.front() == '+' || Rest.front() == '-')) {
        Negative = Rest.front() == '-';
        Rest.remove_prefix(1);
    }
    const unsigned Base = TakeBasePrefix(Rest);
    if (Rest.empty())
        return false;

    // Decimal text is a signed value; prefixed text is a 32-bit pattern, negated afterwards when signed.
    const std::uint64_t Limit = Base == 10 ? (Negative ? 0x80000000u : 0x7FFFFFFFu) : 0xFFFFFFFFu;
    std::uint64_t Magnitude = 0;
    for (char Digit : Rest) {
        const int DigitVal = DigitValue(Digit, Base);
        if (DigitVal < 0)
            return false;
        Magnitude = Magnitude * Base + static_cast<unsigned>(DigitVal);
        if (Magnitude > Limit)
            return false;
    }
    std::uint32_t Bits = static_cast<std::uint32_t>(Magnitude);
    if (Negative)
        Bits = 0u - Bits;
    Value = static_cast<std::int32_t>(Bits);
    return true;
}

std::int32_t StrToWholeNumber(std::string_view Text) {
    std::int32_t Value = 0;
    if (!TryStrToWholeNumber(Text, Value))
        throw std::runtime_error("\"" + std::string(Text) + "\" is an invalid integer");
    return Value;
}
