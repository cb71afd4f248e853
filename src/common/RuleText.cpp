#include "common/RuleText.h"

#include "common/TextEncoding.h"

namespace {

bool IsSeparator(char16_t C) {
    return (C >= 9 && C <= 13) || C == 32 || C == 0x85 || C == 0xA0 || C == 0x1680 ||
           (C >= 0x2000 && C <= 0x200A) || C == 0x2028 || C == 0x2029 || C == 0x202F || C == 0x205F ||
           C == 0x3000;
}

} // namespace

std::u16string TrimmedRuleText(std::string_view Utf8) {
    std::u16string Text = Utf8ToUtf16(Utf8);
    std::size_t First = 0;
    std::size_t End = Text.size();
    while (First < End && IsSeparator(Text[First]))
        ++First;
    while (End > First && IsSeparator(Text[End - 1]))
        --End;
    return Text.substr(First, End - First);
}

bool IsBlankRuleText(std::string_view Utf8) {
    return TrimmedRuleText(Utf8).empty();
}
