#pragma once

#include <string>
#include <string_view>

// The text a watch rule finds: its stored text (UTF-8) without the separators at either end, that is
// Unicode's spaces (the no-break space too), line and paragraph separators and the blank control characters.
// Those between words stay.
std::u16string TrimmedRuleText(std::string_view Utf8);
// True when the text holds separators only, or nothing: a rule with it would find nothing.
bool IsBlankRuleText(std::string_view Utf8);
