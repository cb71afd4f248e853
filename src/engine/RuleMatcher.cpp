#include "engine/RuleMatcher.h"

#include <stdexcept>
#include <utility>

TRuleMatcher::TRuleMatcher(std::vector<std::u16string> Texts) {
    for (auto& Text : Texts) {
        if (Text.empty())
            throw std::invalid_argument("The text to find in window titles is empty.");
        Rules.push_back({std::move(Text), {}});
    }
}

std::vector<std::size_t> TRuleMatcher::TitleChanged(const TWindowKey& Window, std::u16string_view Title) {
    // Code-unit comparison on purpose: no case folding, no normalisation, and a surrogate pair cut in half
    // at the limit simply cannot take part in a match.
    const std::u16string_view Seen = Title.substr(0, MaxTitleLength);
    std::vector<std::size_t> Fired;
    for (std::size_t Index = 0; Index < Rules.size(); ++Index) {
        TRule& Rule = Rules[Index];
        if (Seen.find(Rule.Text) == std::u16string_view::npos)
            Rule.Windows.erase(Window);
        else if (Rule.Windows.insert(Window).second)
            Fired.push_back(Index);
    }
    return Fired;
}

void TRuleMatcher::WindowGone(const TWindowKey& Window) {
    for (TRule& Rule : Rules)
        Rule.Windows.erase(Window);
}

void TRuleMatcher::SourceGone(std::size_t Source) {
    for (TRule& Rule : Rules)
        std::erase_if(Rule.Windows, [Source](const TWindowKey& Window) { return Window.first == Source; });
}
