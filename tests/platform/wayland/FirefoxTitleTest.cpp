// The wlroots source and a browser: Firefox ESR as a native Wayland client, showing a local page whose
// script sets the title, as a blocker's block page does.
#include "platform/wayland/ChildProcess.h"
#include "support/RecordingTitleSink.h"
#include "platform/wayland/RunningTitleSource.h"
#include "platform/wayland/WlrootsTitleSource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

using namespace std::chrono_literals;

namespace {

const std::u16string Text = u"Blocked by a script";

// A folder of the test's own, removed with everything in it.
class TTempFolder {
public:
    TTempFolder() {
        std::string Template = (std::filesystem::temp_directory_path() / "nudgekit-firefox.XXXXXX").string();
        Path = mkdtemp(Template.data());
    }
    ~TTempFolder() { std::filesystem::remove_all(Path); }
    TTempFolder(const TTempFolder&) = delete;
    TTempFolder& operator=(const TTempFolder&) = delete;

    std::filesystem::path Path;
};

bool Shows(const TTitleFact& Fact) {
    return !Fact.Gone && Fact.Title.find(Text) != std::u16string::npos;
}

TEST(FirefoxTitleTest, APageScriptsTitleIsSeenOnceAndTheClosedWindowIsForgotten) {
    TTempFolder Folder; // the browser's home and profile too, so it leaves nothing behind
    const std::filesystem::path Profile = Folder.Path / "profile";
    std::filesystem::create_directories(Profile);
    // A quiet first start: no welcome or privacy tab, whose titles would come and go beside the page's.
    std::ofstream(Profile / "user.js") << R"(user_pref("browser.aboutwelcome.enabled", false);
user_pref("browser.startup.homepage_override.mstone", "ignore");
user_pref("browser.shell.checkDefaultBrowser", false);
user_pref("datareporting.policy.dataSubmissionEnabled", false);
user_pref("toolkit.telemetry.reportingpolicy.firstRun", false);
)";
    const std::filesystem::path Page = Folder.Path / "page.html";
    std::ofstream(Page) << R"(<!doctype html><title>Loading</title>
<script>addEventListener("load", () => { document.title = "Blocked by a script"; });</script>)";

    TWlrootsTitleSource Source;
    TRecordingTitleSink Sink;
    TRunningTitleSource Running(Source, Sink);
    ASSERT_TRUE(Running.WaitListening());

    TChildProcess Browser(
        {NUDGEKIT_FIREFOX, "--no-remote", "--profile", Profile.string(), "file://" + Page.string()},
        {"MOZ_ENABLE_WAYLAND=1", "DISPLAY=", "HOME=" + Folder.Path.string()});
    // A browser's first start on a busy machine takes seconds; the bound is for a fault only.
    std::vector<TTitleFact> Facts =
        Sink.WaitUntil([](const auto& Facts) { return std::any_of(Facts.begin(), Facts.end(), Shows); }, 90s);
    const auto Match = std::find_if(Facts.begin(), Facts.end(), Shows);
    ASSERT_NE(Match, Facts.end()) << "Firefox's window never showed the page's title.";
    const std::uint64_t Window = Match->Window;

    Browser.Terminate();
    Browser.Wait();
    Facts = Sink.WaitUntil(
        [&](const auto& Facts) { return std::find(Facts.begin(), Facts.end(), Gone(Window)) != Facts.end(); },
        30s);
    EXPECT_EQ(std::count_if(Facts.begin(), Facts.end(), Shows), 1);
    EXPECT_NE(std::find(Facts.begin(), Facts.end(), Gone(Window)), Facts.end());
}

} // namespace
