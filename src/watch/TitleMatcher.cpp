#include "watch/TitleMatcher.h"

#include <stdexcept>
#include <utility>

TTitleMatcher::TTitleMatcher(std::u16string TitleSearchText) : TitleSearchText(std::move(TitleSearchText)) {
    if (this->TitleSearchText.empty())
        throw std::invalid_argument("The text to find in window titles is empty.");
}

bool TTitleMatcher::TitleChanged(std::uint64_t Window, bool IsTopLevel, std::u16string_view Title) {
    if (!IsTopLevel)
        return false;
    // Code-unit comparison on purpose: no case folding, no normalisation, and a surrogate pair cut in half
    // at the limit simply cannot take part in a match.
    const bool Found = Title.substr(0, MaxTitleLength).find(TitleSearchText) != std::u16string_view::npos;
    if (!Found) {
        MatchedWindows.erase(Window);
        CountMatchedWindows();
        return false;
    }
    const bool New = MatchedWindows.insert(Window).second;
    CountMatchedWindows();
    return New;
}

void TTitleMatcher::WindowDestroyed(std::uint64_t Window) {
    MatchedWindows.erase(Window);
    CountMatchedWindows();
}
