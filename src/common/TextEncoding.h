#pragma once

#include <string>
#include <string_view>

// How the bytes of a text file encode its characters. Text inside the program is always valid UTF-8.
enum TTextEncoding { teUtf8, teUtf16LE, teUtf16BE };

struct TTextFormat {
    TTextEncoding Encoding = teUtf8;
    bool HasByteOrderMark = false;

    bool operator==(const TTextFormat&) const = default;
};

struct TDecodedText {
    std::string Text; // UTF-8
    TTextFormat Format;
    // Something in the bytes did not decode and became U+FFFD: the text is not what the file holds.
    bool Damaged = false;
};

// A UTF-8 or UTF-16 byte-order mark selects that encoding; without one the bytes are UTF-8. Never fails:
// malformed sequences, unpaired surrogates and a dangling odd byte each become U+FFFD (and set Damaged), so
// whatever the file holds, the result is valid UTF-8.
TDecodedText DecodeText(std::string_view Bytes);

// Utf8 in Format, with the byte-order mark when Format has one. Malformed UTF-8 becomes U+FFFD.
std::string EncodeText(std::string_view Utf8, TTextFormat Format);

// UTF-16 code units (host order) to UTF-8 and back, with the same leniency; used for wide system interfaces.
std::string Utf16ToUtf8(std::u16string_view Units);
std::u16string Utf8ToUtf16(std::string_view Utf8);
