#include "platform/x11/X11TitleText.h"

#include <cstdint>

namespace {

constexpr char16_t ReplacementCharacter = u'\uFFFD';

void AppendCodePoint(std::u16string& Text, char32_t CodePoint) {
    if (CodePoint < 0x10000) {
        Text.push_back(static_cast<char16_t>(CodePoint));
    } else {
        CodePoint -= 0x10000;
        Text.push_back(static_cast<char16_t>(0xD800 + (CodePoint >> 10)));
        Text.push_back(static_cast<char16_t>(0xDC00 + (CodePoint & 0x3FF)));
    }
}

// Decodes UTF-8 from Bytes[Index] on until the end or, when StopAtEscape, an ESC byte; returns where it
// stopped.
std::size_t DecodeUtf8(std::u16string& Text, std::string_view Bytes, std::size_t Index, bool StopAtEscape) {
    while (Index < Bytes.size()) {
        const auto Lead = static_cast<std::uint8_t>(Bytes[Index]);
        if (StopAtEscape && Lead == 0x1B)
            break;
        if (Lead < 0x80) {
            Text.push_back(Lead);
            ++Index;
            continue;
        }
        int Length;
        char32_t CodePoint;
        char32_t Minimum;
        if ((Lead & 0xE0) == 0xC0) {
            Length = 2, CodePoint = Lead & 0x1F, Minimum = 0x80;
        } else if ((Lead & 0xF0) == 0xE0) {
            Length = 3, CodePoint = Lead & 0x0F, Minimum = 0x800;
        } else if ((Lead & 0xF8) == 0xF0) {
            Length = 4, CodePoint = Lead & 0x07, Minimum = 0x10000;
        } else {
            Text.push_back(ReplacementCharacter);
            ++Index;
            continue;
        }
        int Taken = 1;
        for (; Taken < Length && Index + Taken < Bytes.size(); ++Taken) {
            const auto Next = static_cast<std::uint8_t>(Bytes[Index + Taken]);
            if ((Next & 0xC0) != 0x80)
                break;
            CodePoint = (CodePoint << 6) | (Next & 0x3F);
        }
        if (Taken < Length && Index + Taken == Bytes.size())
            return Bytes.size(); // cut off where the read ended
        const bool Valid = Taken == Length && CodePoint >= Minimum && CodePoint <= 0x10FFFF &&
                           (CodePoint < 0xD800 || CodePoint > 0xDFFF);
        if (Valid)
            AppendCodePoint(Text, CodePoint);
        else
            Text.push_back(ReplacementCharacter);
        Index += Taken;
    }
    return Index;
}

// Compound text starts in ASCII on the left half and Latin-1 on the right half. Escape sequences switch
// those halves to other character sets, or (ESC % G ... ESC % @) to UTF-8, which is how Xlib stores text
// that no legacy set holds. Text in the legacy sets of other scripts, which would need their tables, is
// shown as U+FFFD; a search text in such a script is normally found through _NET_WM_NAME instead.
std::u16string DecodeCompoundText(std::string_view Bytes) {
    std::u16string Text;
    bool LeftIsAscii = true;
    bool RightIsLatin1 = true;
    std::size_t Index = 0;
    while (Index < Bytes.size()) {
        const auto Byte = static_cast<std::uint8_t>(Bytes[Index]);
        if (Byte == 0x1B) {
            // ESC, intermediate bytes 0x20..0x2F, one final byte 0x30..0x7E.
            std::size_t End = Index + 1;
            while (End < Bytes.size() && static_cast<std::uint8_t>(Bytes[End]) >= 0x20 &&
                   static_cast<std::uint8_t>(Bytes[End]) <= 0x2F)
                ++End;
            if (End >= Bytes.size())
                break;
            const std::string_view Sequence = Bytes.substr(Index + 1, End - Index);
            Index = End + 1;
            if (Sequence == "%G") {
                Index = DecodeUtf8(Text, Bytes, Index, true);
            } else if (Sequence == "%@") {
                // end of a UTF-8 segment that was empty
            } else if (Sequence.size() >= 2 && Sequence[0] == '(') {
                LeftIsAscii = Sequence == "(B";
            } else if (Sequence.size() >= 2 && Sequence[0] == '-') {
                RightIsLatin1 = Sequence == "-A";
            } else if (Sequence.size() >= 2 && (Sequence[0] == '$' || Sequence[0] == ')')) {
                LeftIsAscii = false, RightIsLatin1 = false;
            }
            continue;
        }
        ++Index;
        if (Byte == 0x9B) // control sequence introducer (direction marks): skip up to its final byte
        {
            while (Index < Bytes.size() && (static_cast<std::uint8_t>(Bytes[Index]) < 0x40 ||
                                            static_cast<std::uint8_t>(Bytes[Index]) > 0x7E))
                ++Index;
            ++Index;
            continue;
        }
        const bool Known = (Byte < 0x80) ? (LeftIsAscii || Byte < 0x20) : RightIsLatin1;
        Text.push_back(Known ? static_cast<char16_t>(Byte) : ReplacementCharacter);
    }
    return Text;
}

} // namespace

std::u16string DecodeX11Title(TX11TextEncoding Encoding, std::string_view Bytes) {
    switch (Encoding) {
    case teUtf8: {
        std::u16string Text;
        DecodeUtf8(Text, Bytes, 0, false);
        return Text;
    }
    case teLatin1: {
        std::u16string Text;
        Text.reserve(Bytes.size());
        for (char Byte : Bytes)
            Text.push_back(static_cast<std::uint8_t>(Byte));
        return Text;
    }
    case teCompoundText:
        return DecodeCompoundText(Bytes);
    }
    return {};
}
