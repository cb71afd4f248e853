#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>

// Decides, from the title changes of windows, when to tell the owner of a watcher about a match. It knows
// nothing of any window system: a window is a 64-bit handle, and the backend says whether it is top-level.
//
// A top-level window is reported when its title comes to contain the search text: once on the change that
// brings the text in, not again while the text stays, and again after a title without the text re-armed it.
class TTitleMatcher {
public:
    // Titles are looked at through their first MaxTitleLength UTF-16 code units only.
    static constexpr std::size_t MaxTitleLength = 512;

    // TitleSearchText must not be empty (it would be found in every title).
    explicit TTitleMatcher(std::u16string TitleSearchText);

    // The title of Window is now Title. Returns true when this is a new match to report.
    bool TitleChanged(std::uint64_t Window, bool IsTopLevel, std::u16string_view Title);

    // Window no longer exists; a later window with the same handle starts unseen.
    void WindowDestroyed(std::uint64_t Window);

    const std::u16string& GetTitleSearchText() const { return TitleSearchText; }

    // Whether some top-level window showed the text at its last change seen. Any thread: it is kept as a
    // count beside the set, which only the watcher thread touches.
    bool AnyWindowShowsText() const { return MatchedCount.load() > 0; }

private:
    std::u16string TitleSearchText;
    // The top-level windows whose title contained the text at their last change seen.
    std::unordered_set<std::uint64_t> MatchedWindows;
    std::atomic<std::size_t> MatchedCount = 0;

    void CountMatchedWindows() { MatchedCount.store(MatchedWindows.size()); }
};
