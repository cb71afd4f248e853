#include "common/TextEncoding.h"

#include <cstddef>
#include <cstdint>

namespace {

constexpr char32_t ReplacementCharacter = 0xFFFD;
// What NextUtf8CodePoint gives for a malformed sequence: beyond Unicode, so never a real character.
constexpr char32_t Malformed = 0x110000;

constexpr std::string_view Utf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view Utf16LEMark = "\xFF\xFE";
constexpr std::string_view Utf16BEMark = "\xFE\xFF";

unsigned char ByteAt(std::string_view Bytes, std::size_t Index) {
    return static_cast<unsigned char>(Bytes[Index]);
}

// The code point that starts at Pos, advancing Pos past it. A malformed sequence yields Malformed and skips
// its longest well-formed beginning (at least one byte), so the next character after the damage survives.
char32_t NextUtf8CodePoint(std::string_view Bytes, std::size_t& Pos) {
    const unsigned char Lead = ByteAt(Bytes, Pos++);
    if (Lead < 0x80)
        return Lead;

    int Continuations = 0;
    char32_t CodePoint = 0;
    unsigned char Low = 0x80;  // bounds of the first continuation byte, which rule out overlong forms,
    unsigned char High = 0xBF; // surrogates and values above U+10FFFF
    if (Lead >= 0xC2 && Lead <= 0xDF) {
        Continuations = 1;
        CodePoint = Lead & 0x1F;
    } else if (Lead >= 0xE0 && Lead <= 0xEF) {
        Continuations = 2;
        CodePoint = Lead & 0x0F;
        if (Lead == 0xE0)
            Low = 0xA0;
        else if (Lead == 0xED)
            High = 0x9F;
    } else if (Lead >= 0xF0 && Lead <= 0xF4) {
        Continuations = 3;
        CodePoint = Lead & 0x07;
        if (Lead == 0xF0)
            Low = 0x90;
        else if (Lead == 0xF4)
            High = 0x8F;
    } else {
        return Malformed;
    }

    for (int Index = 0; Index < Continuations; ++Index) {
        if (Pos >= Bytes.size())
            return Malformed;
        const unsigned char Next = ByteAt(Bytes, Pos);
        if (Next < Low || Next > High)
            return Malformed;
        CodePoint = (CodePoint << 6) | (Next & 0x3F);
        ++Pos;
        Low = 0x80;
        High = 0xBF;
    }
    return CodePoint;
}

void AppendUtf8(std::string& Out, char32_t CodePoint) {
    if (CodePoint < 0x80) {
        Out += static_cast<char>(CodePoint);
    } else if (CodePoint < 0x800) {
        Out += static_cast<char>(0xC0 | (CodePoint >> 6));
        Out += static_cast<char>(0x80 | (CodePoint & 0x3F));
    } else if (CodePoint < 0x10000) {
        Out += static_cast<char>(0xE0 | (CodePoint >> 12));
        Out += static_cast<char>(0x80 | ((CodePoint >> 6) & 0x3F));
        Out += static_cast<char>(0x80 | (CodePoint & 0x3F));
    } else {
        Out += static_cast<char>(0xF0 | (CodePoint >> 18));
        Out += static_cast<char>(0x80 | ((CodePoint >> 12) & 0x3F));
        Out += static_cast<char>(0x80 | ((CodePoint >> 6) & 0x3F));
        Out += static_cast<char>(0x80 | (CodePoint & 0x3F));
    }
}

bool IsHighSurrogate(char16_t Unit) {
    return Unit >= 0xD800 && Unit <= 0xDBFF;
}
bool IsLowSurrogate(char16_t Unit) {
    return Unit >= 0xDC00 && Unit <= 0xDFFF;
}

// Decodes UTF-16 code units delivered by UnitAt(0..Count-1).
// The code point, with U+FFFD for Malformed; Damaged is set when that happens.
char32_t Repaired(char32_t CodePoint, bool& Damaged) {
    if (CodePoint != Malformed)
        return CodePoint;
    Damaged = true;
    return ReplacementCharacter;
}

template <typename TUnitAt> std::string DecodeUtf16Units(std::size_t Count, TUnitAt UnitAt, bool& Damaged) {
    std::string Out;
    Out.reserve(Count * 3 / 2);
    for (std::size_t Index = 0; Index < Count; ++Index) {
        const char16_t Unit = UnitAt(Index);
        if (IsHighSurrogate(Unit) && Index + 1 < Count && IsLowSurrogate(UnitAt(Index + 1))) {
            const char16_t Low = UnitAt(++Index);
            AppendUtf8(Out, 0x10000 + ((char32_t(Unit) - 0xD800) << 10) + (char32_t(Low) - 0xDC00));
        } else if (IsHighSurrogate(Unit) || IsLowSurrogate(Unit)) {
            AppendUtf8(Out, ReplacementCharacter);
            Damaged = true;
        } else {
            AppendUtf8(Out, Unit);
        }
    }
    return Out;
}

std::string DecodeUtf8(std::string_view Bytes, bool& Damaged) {
    std::string Out;
    Out.reserve(Bytes.size());
    for (std::size_t Pos = 0; Pos < Bytes.size();)
        AppendUtf8(Out, Repaired(NextUtf8CodePoint(Bytes, Pos), Damaged));
    return Out;
}

std::string DecodeUtf16(std::string_view Bytes, bool BigEndian, bool& Damaged) {
    std::string Out = DecodeUtf16Units(
        Bytes.size() / 2,
        [&](std::size_t Index) {
            const unsigned First = ByteAt(Bytes, 2 * Index);
            const unsigned Second = ByteAt(Bytes, 2 * Index + 1);
            return static_cast<char16_t>(BigEndian ? (First << 8 | Second) : (Second << 8 | First));
        },
        Damaged);
    if (Bytes.size() % 2 != 0) {
        AppendUtf8(Out, ReplacementCharacter);
        Damaged = true;
    }
    return Out;
}

void AppendUtf16Unit(std::string& Out, char16_t Unit, bool BigEndian) {
    const char High = static_cast<char>(Unit >> 8);
    const char Low = static_cast<char>(Unit & 0xFF);
    Out += BigEndian ? High : Low;
    Out += BigEndian ? Low : High;
}

} // namespace

TDecodedText DecodeText(std::string_view Bytes) {
    TDecodedText Result;
    if (Bytes.starts_with(Utf8Mark)) {
        Result.Format = {teUtf8, true};
        Result.Text = DecodeUtf8(Bytes.substr(Utf8Mark.size()), Result.Damaged);
    } else if (Bytes.starts_with(Utf16LEMark)) {
        Result.Format = {teUtf16LE, true};
        Result.Text = DecodeUtf16(Bytes.substr(Utf16LEMark.size()), false, Result.Damaged);
    } else if (Bytes.starts_with(Utf16BEMark)) {
        Result.Format = {teUtf16BE, true};
        Result.Text = DecodeUtf16(Bytes.substr(Utf16BEMark.size()), true, Result.Damaged);
    } else {
        Result.Format = {teUtf8, false};
        Result.Text = DecodeUtf8(Bytes, Result.Damaged);
    }
    return Result;
}

std::string EncodeText(std::string_view Utf8, TTextFormat Format) {
    if (Format.Encoding == teUtf8) {
        std::string Out = Format.HasByteOrderMark ? std::string(Utf8Mark) : std::string();
        bool Ignored = false;
        return Out + DecodeUtf8(Utf8, Ignored);
    }
    const bool BigEndian = Format.Encoding == teUtf16BE;
    std::string Out;
    Out.reserve(2 * Utf8.size() + 2);
    if (Format.HasByteOrderMark)
        Out += BigEndian ? Utf16BEMark : Utf16LEMark;
    for (char16_t Unit : Utf8ToUtf16(Utf8))
        AppendUtf16Unit(Out, Unit, BigEndian);
    return Out;
}

std::string Utf16ToUtf8(std::u16string_view Units) {
    bool Ignored = false;
    return DecodeUtf16Units(
        Units.size(), [&](std::size_t Index) { return Units[Index]; }, Ignored);
}

std::u16string Utf8ToUtf16(std::string_view Utf8) {
    std::u16string Out;
    Out.reserve(Utf8.size());
    for (std::size_t Pos = 0; Pos < Utf8.size();) {
        bool Ignored = false;
        const char32_t CodePoint = Repaired(NextUtf8CodePoint(Utf8, Pos), Ignored);
        if (CodePoint < 0x10000) {
            Out += static_cast<char16_t>(CodePoint);
        } else {
            Out += static_cast<char16_t>(0xD800 + ((CodePoint - 0x10000) >> 10));
            Out += static_cast<char16_t>(0xDC00 + ((CodePoint - 0x10000) & 0x3FF));
        }
    }
    return Out;
}
