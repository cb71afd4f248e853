// Any bytes as a window title in each of the property types: the result is valid UTF-16, Latin-1 maps byte
// for byte, and UTF-8 titles that are plain ASCII come through unchanged.
#include "FuzzCheck.h"

#include "platform/x11/X11TitleText.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

bool IsValidUtf16(std::u16string_view Units) {
    for (std::size_t Index = 0; Index < Units.size(); ++Index) {
        const char16_t Unit = Units[Index];
        if (Unit >= 0xDC00 && Unit <= 0xDFFF)
            return false;
        if (Unit >= 0xD800 && Unit <= 0xDBFF) {
            if (Index + 1 >= Units.size() || Units[Index + 1] < 0xDC00 || Units[Index + 1] > 0xDFFF)
                return false;
            ++Index;
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    const std::string_view Bytes(reinterpret_cast<const char*>(Data), Size);
    for (TX11TextEncoding Encoding : {teUtf8, teLatin1, teCompoundText})
        FUZZ_CHECK(IsValidUtf16(DecodeX11Title(Encoding, Bytes)));

    const std::u16string Latin1 = DecodeX11Title(teLatin1, Bytes);
    FUZZ_CHECK(Latin1.size() == Size);
    for (std::size_t Index = 0; Index < Size; ++Index)
        FUZZ_CHECK(Latin1[Index] == Data[Index]);

    bool Ascii = true;
    for (std::size_t Index = 0; Index < Size; ++Index)
        Ascii = Ascii && Data[Index] < 0x80;
    if (Ascii)
        FUZZ_CHECK(DecodeX11Title(teUtf8, Bytes) == std::u16string(Bytes.begin(), Bytes.end()));
    return 0;
}
