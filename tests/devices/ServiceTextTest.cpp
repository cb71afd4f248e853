#include "devices/ServiceText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ServiceText, OneLineReadableAndWithoutTheSecret) {
    struct TCase {
        std::string Text;
        std::string Secret;
        std::string Shown;
    };
    const std::string Long(400, 'a');
    const TCase Cases[] = {
        {"a\r\nb\tc\x7F"
         "d",
         "", "a  b c d"},
        {"C1\xC2\x85"
         "line\xE2\x80\xA8par\xE2\x80\xA9!",
         "", "C1 line par !"}, // NEL, U+2028, U+2029
        {"bad \xFF byte", "", "bad \xEF\xBF\xBD byte"},
        {Long, "", std::string(300, 'a') + "..."},
        {std::string(299, 'a') + "\xC3\xA4\xC3\xA4", "",
         std::string(299, 'a') + "\xC3\xA4..."}, // whole characters
        {"token split by a line\nbreak", "line break", "token split by a ***"},
        {"x*y**z", "*", "x###y###z"},          // the mark shares no character with the secret
        {"aa*", "a*", "a###"},                 // nor can the secret form across it
        {"k=\"q\\\"t\"", "q\"t", "k=\"***\""}, // JSON-escaped
        {std::string(296, 'b') + "secret", "r...", std::string(296, 'b') + "sec***"}, // completed by the cut
    };
    for (const TCase& Case : Cases)
        EXPECT_EQ(ServiceText(Case.Text, Case.Secret), Case.Shown) << Case.Text.substr(0, 40);
}

TEST(ServiceText, ASecretOfEveryMarkCharacterHidesTheWholeText) {
    EXPECT_EQ(WithoutSecret("x", "*#~?_+-=%@!^|:<>"), "x");
    EXPECT_EQ(WithoutSecret("*#~?_+-=%@!^|:<>", "*#~?_+-=%@!^|:<>"),
              "(not shown, as it could hold the API token)");
}

} // namespace
