#include "common/Guid.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

namespace {

TEST(GuidTest, RegistryFormOfARandomVersion4Guid) {
    const std::regex Form("\\{[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}\\}");
    std::set<std::string> Seen;
    for (int Index = 0; Index < 100; ++Index) {
        const std::string Guid = NewGuidText();
        EXPECT_EQ(Guid.size(), 38u);
        EXPECT_TRUE(std::regex_match(Guid, Form)) << Guid;
        Seen.insert(Guid);
    }
    EXPECT_EQ(Seen.size(), 100u);
}

} // namespace
