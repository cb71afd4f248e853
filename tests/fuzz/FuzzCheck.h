#pragma once

#include <cstdio>
#include <cstdlib>
#include <string_view>

// A property that does not hold is a finding: libFuzzer keeps the input that broke it.
#define FUZZ_CHECK(Condition)                                                                                \
    do {                                                                                                     \
        if (!(Condition)) {                                                                                  \
            std::fprintf(stderr, "%s:%d: property does not hold: %s\n", __FILE__, __LINE__, #Condition);     \
            std::abort();                                                                                    \
        }                                                                                                    \
    } while (false)

// A plain reading of the UTF-8 rules (RFC 3629), kept apart from the program's decoder it checks.
inline bool IsValidUtf8(std::string_view Text) {
    for (std::size_t Pos = 0; Pos < Text.size();) {
        const unsigned char Lead = static_cast<unsigned char>(Text[Pos]);
        std::size_t Length;
        unsigned Min;
        if (Lead < 0x80) {
            ++Pos;
            continue;
        } else if ((Lead & 0xE0) == 0xC0) {
            Length = 2;
            Min = 0x80;
        } else if ((Lead & 0xF0) == 0xE0) {
            Length = 3;
            Min = 0x800;
        } else if ((Lead & 0xF8) == 0xF0) {
            Length = 4;
            Min = 0x10000;
        } else {
            return false;
        }
        if (Pos + Length > Text.size())
            return false;
        unsigned CodePoint = Lead & (0x7F >> Length);
        for (std::size_t Index = 1; Index < Length; ++Index) {
            const unsigned char Next = static_cast<unsigned char>(Text[Pos + Index]);
            if ((Next & 0xC0) != 0x80)
                return false;
            CodePoint = CodePoint << 6 | (Next & 0x3F);
        }
        if (CodePoint < Min || CodePoint > 0x10FFFF || (CodePoint >= 0xD800 && CodePoint <= 0xDFFF))
            return false;
        Pos += Length;
    }
    return true;
}
