#include "common/Guid.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <random>

std::string NewGuidText() {
    std::random_device Random;
    std::array<std::uint8_t, 16> Bytes;
    for (std::size_t Index = 0; Index < Bytes.size(); Index += 4) {
        const std::uint32_t Bits = Random();
        for (std::size_t Byte = 0; Byte < 4; ++Byte)
            Bytes[Index + Byte] = static_cast<std::uint8_t>(Bits >> (8 * Byte));
    }
    // Bytes 0-3, 4-5 and 6-7 are the three leading fields, written as numbers; the rest in storage order.
    Bytes[6] = static_cast<std::uint8_t>((Bytes[6] & 0x0F) | 0x40); // version 4: random
    Bytes[8] = static_cast<std::uint8_t>((Bytes[8] & 0x3F) | 0x80); // RFC 4122 variant

    char Text[39];
    std::snprintf(Text, sizeof Text, "{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  Bytes[0], Bytes[1], Bytes[2], Bytes[3], Bytes[4], Bytes[5], Bytes[6], Bytes[7], Bytes[8],
                  Bytes[9], Bytes[10], Bytes[11], Bytes[12], Bytes[13], Bytes[14], Bytes[15]);
    return Text;
}
