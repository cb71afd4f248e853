#include "common/WholeNumber.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>

namespace {

constexpr std::int32_t Min32 = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t Max32 = std::numeric_limits<std::int32_t>::max();

struct TAccepted {
    std::string Text;
    std::int32_t Value;
};

TEST(WholeNumberTest, AcceptsEveryFormAndRange) {
    const TAccepted Cases[] = {
        {"0", 0},
        {"42", 42},
        {"007", 7},
        {"+5", 5},
        {"-0", 0},
        {"-17", -17},
        {" \t 12", 12},
        {"\t-3", -3},
        {"2147483647", Max32},
        {"-2147483648", Min32},
        {"00000000000000000002147483647", Max32},
        {"$1f", 31},
        {"$FF", 255},
        {"x10", 16},
        {"0x7fffffff", Max32},
        {"0x80000000", Min32},
        {"$FFFFFFFF", -1},
        {"-$1", -1},
        {"-$FFFFFFFF", 1},
        {"-0x80000000", Min32},
        {"&17", 15},
        {"&37777777777", -1},
        {"%101", 5},
        {"%11111111111111111111111111111111", -1},
        {"$000000000000000001", 1},
    };
    for (const auto& Case : Cases) {
        std::int32_t Value = 12345;
        EXPECT_TRUE(TryStrToWholeNumber(Case.Text, Value)) << Case.Text;
        EXPECT_EQ(Value, Case.Value) << Case.Text;
        EXPECT_EQ(StrToWholeNumber(Case.Text), Case.Value) << Case.Text;
    }
}

TEST(WholeNumberTest, RefusesEverythingElseAndLeavesValueAlone) {
    const std::string Cases[] = {
        "",
        " ",
        "+",
        "-",
        "$",
        "0x",
        "x",
        "12 ",
        "12\t",
        "\n12",
        "- 5",
        "+-5",
        "1.0",
        "1e3",
        "12a",
        "2147483648",
        "-2147483649",
        "99999999999999999999",
        "$100000000",
        "0X10",
        "0x-1",
        "$G",
        "&8",
        "%2",
        "0b101",
        std::string("12\0", 3),
        "\xEF\xBC\x91", // a full-width digit is not a digit
    };
    for (const auto& Text : Cases) {
        std::int32_t Value = 12345;
        EXPECT_FALSE(TryStrToWholeNumber(Text, Value)) << Text;
        EXPECT_EQ(Value, 12345) << Text;
        EXPECT_FALSE(IsWholeNumber(Text)) << Text;
    }
}

TEST(WholeNumberTest, ErrorQuotesTheOffendingText) {
    try {
        StrToWholeNumber("12 ab");
        FAIL() << "no error raised";
    } catch (const std::runtime_error& Error) {
        EXPECT_STREQ(Error.what(), "\"12 ab\" is an invalid integer");
    }
    EXPECT_THROW(StrToWholeNumber(""), std::runtime_error);
}

} // namespace
