#pragma once

#include <string>
#include <string_view>

// How the bytes of an X11 text property are encoded, as told by the property's type.
enum TX11TextEncoding {
    teUtf8,         // UTF8_STRING, the type of _NET_WM_NAME
    teLatin1,       // STRING: ISO 8859-1
    teCompoundText, // COMPOUND_TEXT, what legacy clients put in WM_NAME for other scripts
};

// Decodes a title to UTF-16. Bytes that cannot be decoded become U+FFFD; an incomplete sequence at the end
// (a title read only in part) is dropped.
std::u16string DecodeX11Title(TX11TextEncoding Encoding, std::string_view Bytes);
