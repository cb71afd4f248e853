// Any bytes as a text file, with or without a byte-order mark: the text is valid UTF-8; bytes that decode
// cleanly are given back exactly by encoding in the format found; damaged ones are marked as such, and what
// they became is stable. The UTF-16 helpers round-trip valid text.
#include "FuzzCheck.h"

#include "common/TextEncoding.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    const std::string_view Bytes(reinterpret_cast<const char*>(Data), Size);
    const TDecodedText Decoded = DecodeText(Bytes);
    FUZZ_CHECK(IsValidUtf8(Decoded.Text));

    const std::string Encoded = EncodeText(Decoded.Text, Decoded.Format);
    if (!Decoded.Damaged) {
        FUZZ_CHECK(Encoded == Bytes);
    } else {
        const TDecodedText Again = DecodeText(Encoded);
        FUZZ_CHECK(!Again.Damaged);
        FUZZ_CHECK(Again.Text == Decoded.Text);
        FUZZ_CHECK(Again.Format == Decoded.Format);
    }
    FUZZ_CHECK(Utf16ToUtf8(Utf8ToUtf16(Decoded.Text)) == Decoded.Text);

    // The same bytes as UTF-16 code units from a system interface: any units give valid UTF-8.
    std::u16string Units(Size / 2, u'\0');
    for (std::size_t Index = 0; Index < Units.size(); ++Index)
        Units[Index] = static_cast<char16_t>(Data[2 * Index] | Data[2 * Index + 1] << 8);
    FUZZ_CHECK(IsValidUtf8(Utf16ToUtf8(Units)));
    // Malformed UTF-8 in program text is repaired on the way out, never passed on.
    FUZZ_CHECK(IsValidUtf8(Utf16ToUtf8(Utf8ToUtf16(Bytes))));
    return 0;
}
