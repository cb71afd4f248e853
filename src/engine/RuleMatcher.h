#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A window as the engine knows it: which title source reported it, and that source's handle.
using TWindowKey = std::pair<std::size_t, std::uint64_t>;

// Maps title changes to the rules whose text they bring in. Each rule keeps its own set of windows that
// show its text: a rule fires once on the change that brings its text into a window's title, not again
// while the text stays, and again after a title without the text re-armed it. It knows nothing of any
// window system.
class TRuleMatcher {
public:
    // Titles are looked at through their first MaxTitleLength UTF-16 code units only.
    static constexpr std::size_t MaxTitleLength = 512;

    // One text per rule, in the rules' order; none may be empty (it would be found in every title).
    explicit TRuleMatcher(std::vector<std::u16string> Texts);

    // Window now has Title. Returns the rules (by index, in order) whose text it newly brings in.
    std::vector<std::size_t> TitleChanged(const TWindowKey& Window, std::u16string_view Title);
    // Window is gone; a later window with the same key starts unseen.
    void WindowGone(const TWindowKey& Window);
    // Every window of one source is gone (the source stopped).
    void SourceGone(std::size_t Source);

    // Whether some window showed Rule's text at its last change seen.
    bool AnyWindowShows(std::size_t Rule) const { return !Rules.at(Rule).Windows.empty(); }

private:
    struct TRule {
        std::u16string Text;
        std::set<TWindowKey> Windows;
    };
    std::vector<TRule> Rules;
};
