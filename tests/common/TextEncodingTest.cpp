#include "common/TextEncoding.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

struct TDecodeCase {
    const char* Name;
    std::string Bytes;
    std::string Text;
    TTextFormat Format;
};

TEST(TextEncodingTest, DecodesByMarkAndRemembersTheFormat) {
    const TDecodeCase Cases[] = {
        {"plain UTF-8",
         "a\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80",
         "a\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80",
         {teUtf8, false}},
        {"UTF-8 with mark", "\xEF\xBB\xBFk=v", "k=v", {teUtf8, true}},
        {"UTF-16 LE",
         std::string("\xFF\xFEk\0=\0\xE4\0\x3D\xD8\x00\xDE", 12),
         "k=\xC3\xA4\xF0\x9F\x98\x80",
         {teUtf16LE, true}},
        {"UTF-16 BE",
         std::string("\xFE\xFF\0k\0=\0\xE4\xD8\x3D\xDE\x00", 12),
         "k=\xC3\xA4\xF0\x9F\x98\x80",
         {teUtf16BE, true}},
        {"lone UTF-8 mark", "\xEF\xBB\xBF", "", {teUtf8, true}},
        {"lone UTF-16 mark", "\xFF\xFE", "", {teUtf16LE, true}},
        {"empty", "", "", {teUtf8, false}},
        {"replacement character", "\xEF\xBF\xBD", "\xEF\xBF\xBD", {teUtf8, false}},
        {"UTF-16 without a mark is read as UTF-8",
         std::string("k\0", 2),
         std::string("k\0", 2),
         {teUtf8, false}},
    };
    for (const auto& Case : Cases) {
        const TDecodedText Decoded = DecodeText(Case.Bytes);
        EXPECT_EQ(Decoded.Text, Case.Text) << Case.Name;
        EXPECT_EQ(Decoded.Format, Case.Format) << Case.Name;
        EXPECT_FALSE(Decoded.Damaged) << Case.Name; // a real U+FFFD in the bytes is no damage either
        EXPECT_EQ(EncodeText(Decoded.Text, Decoded.Format), Case.Bytes) << Case.Name;
    }
}

TEST(TextEncodingTest, DamageBecomesReplacementCharactersAndTheRestSurvives) {
    const std::string R = "\xEF\xBF\xBD";
    const TDecodeCase Cases[] = {
        {"stray continuation byte", "a\x80z", "a" + R + "z", {}},
        {"truncated sequence before ASCII", "a\xE2\x82z", "a" + R + "z", {}},
        {"truncated at the end", "a\xF0\x9F\x98", "a" + R, {}},
        {"overlong slash", "\xC0\xAF", R + R, {}},
        {"encoded surrogate", "\xED\xA0\x80", R + R + R, {}},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", R + R + R + R, {}},
        {"invalid lead bytes", "a\xFE\xFF\xF8", "a" + R + R + R, {}},
        {"truncated mark", "\xEF\xBB", R, {}},
        {"odd UTF-16 byte count", std::string("\xFF\xFEk\0z", 5), "k" + R, {teUtf16LE, true}},
        {"unpaired high surrogate", std::string("\xFF\xFE\x3D\xD8k\0", 6), R + "k", {teUtf16LE, true}},
        {"unpaired low surrogate", std::string("\xFE\xFF\xDE\x00\0k", 6), R + "k", {teUtf16BE, true}},
        {"swapped surrogates", std::string("\xFF\xFE\x00\xDE\x3D\xD8", 6), R + R, {teUtf16LE, true}},
    };
    for (const auto& Case : Cases) {
        const TDecodedText Decoded = DecodeText(Case.Bytes);
        EXPECT_EQ(Decoded.Text, Case.Text) << Case.Name;
        EXPECT_TRUE(Decoded.Damaged) << Case.Name;
        if (Case.Format.HasByteOrderMark) {
            EXPECT_EQ(Decoded.Format, Case.Format) << Case.Name;
        }
    }
}

TEST(TextEncodingTest, RandomBytesAlwaysDecodeToValidUtf8) {
    std::mt19937 Random(20261213);
    std::uniform_int_distribution<int> Byte(0, 255);
    for (int Round = 0; Round < 300; ++Round) {
        std::string Bytes(static_cast<std::size_t>(Round), '\0');
        for (char& C : Bytes)
            C = static_cast<char>(Byte(Random));
        if (Round % 3 == 1)
            Bytes.insert(0, "\xFF\xFE");
        if (Round % 3 == 2)
            Bytes.insert(0, "\xFE\xFF");
        const TDecodedText Decoded = DecodeText(Bytes);
        const std::string& Clean = Decoded.Text;
        // Both round trips are lossless only for well-formed UTF-8.
        EXPECT_EQ(DecodeText(EncodeText(Clean, Decoded.Format)).Text, Clean) << "round " << Round;
        EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16(Clean)), Clean) << "round " << Round;
    }
}

TEST(TextEncodingTest, EncodesMalformedUtf8Leniently) {
    EXPECT_EQ(EncodeText("a\xFF", {teUtf8, false}), "a\xEF\xBF\xBD");
    EXPECT_EQ(EncodeText("a\xFF", {teUtf16BE, false}), std::string("\0a\xFF\xFD", 4));
    EXPECT_EQ(EncodeText("", {teUtf16LE, true}), "\xFF\xFE");
}

} // namespace
