#include "devices/JsonText.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>

namespace {

TEST(JsonText, WritesThePavlokStimulusBody) {
    const std::string Text =
        TJsonObject()
            .Add("stimulus", TJsonObject().Add("stimulusType", "zap").Add("stimulusValue", 70))
            .Text();
    EXPECT_EQ(Text, R"({ "stimulus" : { "stimulusType" : "zap", "stimulusValue" : 70 } })");
    EXPECT_EQ(Text.size(), 65u);
}

TEST(JsonText, WritesNestedObjectsArraysAndBooleansOnOneLine) {
    const std::int32_t ClientId = -5;
    TJsonObject User;
    User.Add("u", std::int32_t{1001}).Add("ty", "api").Add("w", false).Add("h", false).Add("o", "Nudgekit");
    TJsonObject Body;
    Body.Add("id", 7).Add("m", "s").Add("i", 70).Add("d", 1000).Add("r", true).Add("l", User);
    TJsonObject Command;
    Command.Add("Target", "c" + std::to_string(ClientId) + "-ops").Add("Body", Body);
    const std::string Text =
        TJsonObject().Add("Operation", "PUBLISH").Add("PublishCommands", TJsonArray().Add(Command)).Text();

    EXPECT_EQ(Text, R"({ "Operation" : "PUBLISH", "PublishCommands" : [{ "Target" : "c-5-ops", "Body" : )"
                    R"({ "id" : 7, "m" : "s", "i" : 70, "d" : 1000, "r" : true, "l" : { "u" : 1001, )"
                    R"("ty" : "api", "w" : false, "h" : false, "o" : "Nudgekit" } } }] })");
}

TEST(JsonText, IntegersAreWrittenInPlainDecimal) {
    const auto Text = TJsonArray()
                          .Add(0)
                          .Add(-5)
                          .Add(150)
                          .Add(std::numeric_limits<std::int32_t>::min())
                          .Add(std::numeric_limits<std::int64_t>::max())
                          .Add(std::uint32_t{4000000000u})
                          .Text();
    EXPECT_EQ(Text, "[0, -5, 150, -2147483648, 9223372036854775807, 4000000000]");
}

TEST(JsonText, StringsAreEscapedSoAReaderGetsThemBack) {
    const std::string Awkward = std::string("quote \" backslash \\ slash / tab \t newline \n cr \r ") +
                                "bell \x07 unit \x1f nul " + std::string(1, '\0') + " utf8 \xc3\xa9 end";
    const std::string Text = TJsonObject().Add("na\"me", Awkward).Text();

    EXPECT_THAT(Text, ::testing::HasSubstr(R"(\u0007)"));
    EXPECT_THAT(Text, ::testing::HasSubstr(R"(\u0000)"));
    EXPECT_EQ(Text.find('\n'), std::string::npos);
    const auto Parsed = nlohmann::json::parse(Text);
    EXPECT_EQ(Parsed.at("na\"me").get<std::string>(), Awkward);
}

TEST(JsonText, EmptyContainers) {
    EXPECT_EQ(TJsonObject().Text(), "{}");
    EXPECT_EQ(TJsonArray().Text(), "[]");
    EXPECT_EQ(TJsonObject().Add("a", TJsonArray()).Add("b", "").Text(), R"({ "a" : [], "b" : "" })");
}

} // namespace
