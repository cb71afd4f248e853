#include "platform/x11/X11TitleText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct TDecodeCase {
    TX11TextEncoding Encoding;
    std::string Bytes;
    std::u16string Expected;
};

TEST(X11TitleText, DecodesEveryEncodingOfWindowTitles) {
    const std::vector<TDecodeCase> Cases = {
        {teUtf8, "Caf\xC3\xA9 \xE2\x80\x93 x", u"Caf\u00E9 \u2013 x"},
        {teUtf8, "\xF0\x9F\x98\x80", u"\U0001F600"},
        // Invalid bytes, an overlong form and an encoded surrogate each become one replacement character.
        {teUtf8,
         "a\xFF"
         "b\xC0\xAF"
         "c\xED\xA0\x80"
         "d",
         u"a\uFFFDb\uFFFDc\uFFFDd"},
        // A read that stopped inside the last character.
        {teUtf8, "ab\xE2\x80", u"ab"},
        {teLatin1, "caf\xE9\xFF", u"caf\u00E9\u00FF"},
        {teCompoundText, "caf\xE9", u"caf\u00E9"},
        {teCompoundText, "a\x1B%G\xE2\x80\x93\x1B%@b", u"a\u2013b"},
        // Legacy sets without a table here are not guessed at; switching back to ASCII works again.
        {teCompoundText, "\x1B$(B\x30\x21\x1B(Bok", u"\uFFFD\uFFFDok"},
    };
    for (const TDecodeCase& Case : Cases) {
        SCOPED_TRACE(Case.Bytes);
        EXPECT_EQ(DecodeX11Title(Case.Encoding, Case.Bytes), Case.Expected);
    }
}

} // namespace
