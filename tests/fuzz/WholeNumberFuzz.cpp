// Any text as a whole number: the parser agrees with a reference written from the documented grammar
// (optional spaces or tabs, optional sign, optional "$", "x" or "0x", "&" or "%" prefix, then digits of that
// base to the end; decimal within the 32-bit signed range, prefixed values as 32-bit two's complement), and
// StrToWholeNumber raises exactly when TryStrToWholeNumber fails, with the documented message.
#include "FuzzCheck.h"

#include "common/WholeNumber.h"

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>

namespace {

bool Reference(std::string_view Text, std::int32_t& Value) {
    const std::size_t First = Text.find_first_not_of(" \t");
    if (First == std::string_view::npos)
        return false;
    Text.remove_prefix(First);
    bool Negative = false;
    if (Text.front() == '+' || Text.front() == '-') {
        Negative = Text.front() == '-';
        Text.remove_prefix(1);
    }
    int Base = 10;
    if (Text.starts_with("0x")) {
        Base = 16;
        Text.remove_prefix(2);
    } else if (Text.starts_with("$") || Text.starts_with("x")) {
        Base = 16;
        Text.remove_prefix(1);
    } else if (Text.starts_with("&")) {
        Base = 8;
        Text.remove_prefix(1);
    } else if (Text.starts_with("%")) {
        Base = 2;
        Text.remove_prefix(1);
    }
    const std::string_view Digits =
        std::string_view("0123456789abcdefABCDEF").substr(0, Base == 16 ? 22 : Base);
    if (Text.empty() || Text.find_first_not_of(Digits) != std::string_view::npos)
        return false;
    const std::size_t Significant = Text.find_first_not_of('0');
    Text.remove_prefix(Significant == std::string_view::npos ? Text.size() : Significant);
    if (Text.size() > 40) // far beyond 32 bits in any base
        return false;
    std::uint64_t Magnitude = 0;
    if (!Text.empty() &&
        std::from_chars(Text.data(), Text.data() + Text.size(), Magnitude, Base).ec != std::errc())
        return false;
    if (Base == 10) {
        if (Magnitude > (Negative ? 2147483648u : 2147483647u))
            return false;
        Value = static_cast<std::int32_t>(Negative ? -static_cast<std::int64_t>(Magnitude)
                                                   : static_cast<std::int64_t>(Magnitude));
        return true;
    }
    if (Magnitude > 0xFFFFFFFFu)
        return false;
    const std::uint32_t Bits = static_cast<std::uint32_t>(Magnitude);
    Value = static_cast<std::int32_t>(Negative ? 0u - Bits : Bits);
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    const std::string_view Text(reinterpret_cast<const char*>(Data), Size);
    std::int32_t Expected = 0;
    const bool Valid = Reference(Text, Expected);
    std::int32_t Parsed = 12345;
    FUZZ_CHECK(TryStrToWholeNumber(Text, Parsed) == Valid);
    FUZZ_CHECK(Valid ? Parsed == Expected : Parsed == 12345); // left alone on failure
    try {
        FUZZ_CHECK(StrToWholeNumber(Text) == Expected && Valid);
    } catch (const std::runtime_error& Error) {
        FUZZ_CHECK(!Valid);
        // what() is a C string: a NUL in the text ends the message there.
        const std::string Message = "\"" + std::string(Text) + "\" is an invalid integer";
        FUZZ_CHECK(std::strcmp(Error.what(), Message.c_str()) == 0);
    }
    return 0;
}
