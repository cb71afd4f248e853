// The wlroots title source against a real sway (started by with_sway.sh), with windows of a plain xdg-shell
// client on a connection of its own.
#include "platform/wayland/WlrootsTitleSource.h"
#include "support/RecordingTitleSink.h"
#include "platform/wayland/RunningTitleSource.h"
#include "platform/wayland/WaylandTestClient.h"
#include "platform/wayland/WlrootsProbe.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

using namespace std::chrono_literals;

namespace {

class WlrootsTitleSourceTest : public testing::Test {
protected:
    TWaylandTestClient Client;
    TWlrootsTitleSource Source{"sway"};
    TRecordingTitleSink Sink;
};

TEST_F(WlrootsTitleSourceTest, ReportsANewWindowsTitlesUntilItCloses) {
    TRunningTitleSource Running(Source, Sink);
    ASSERT_TRUE(Running.WaitListening());

    // Opens already showing a title; then the text (non-ASCII, with a character beyond the BMP), the same
    // text again (no change), and back.
    auto Window = Client.Open("Reading");
    const std::uint64_t Id = Sink.WaitForCount(1).at(0).Window;
    Window->SetTitle("Blocked – für 🚫");
    Sink.WaitForCount(2);
    Window->SetTitle("Blocked – für 🚫");
    Window->SetTitle("Reading");
    Sink.WaitForCount(3);
    Window.reset();

    EXPECT_EQ(Sink.WaitForCount(4),
              (std::vector<TTitleFact>{Titled(Id, u"Reading"), Titled(Id, u"Blocked – für 🚫"),
                                       Titled(Id, u"Reading"), Gone(Id)}));
}

TEST_F(WlrootsTitleSourceTest, ReportsWindowsThatWereThereOnlyWhenTheyChange) {
    auto Before = Client.Open("Before");
    auto Untouched = Client.Open("Untouched");
    auto Untitled = Client.Open(std::nullopt);
    TRunningTitleSource Running(Source, Sink);
    ASSERT_TRUE(Running.WaitListening());

    Before->SetTitle("After");
    Untitled->SetTitle("First title");
    auto New = Client.Open("New");
    New.reset();
    Before.reset();

    const std::vector<TTitleFact> Facts = Sink.WaitForCount(5);
    ASSERT_EQ(Facts.size(), 5u);
    const std::uint64_t BeforeId = Facts[0].Window, UntitledId = Facts[1].Window, NewId = Facts[2].Window;
    EXPECT_EQ(Facts, (std::vector<TTitleFact>{Titled(BeforeId, u"After"), Titled(UntitledId, u"First title"),
                                              Titled(NewId, u"New"), Gone(NewId), Gone(BeforeId)}));
    EXPECT_NE(BeforeId, UntitledId);
    EXPECT_NE(NewId, BeforeId);
    EXPECT_NE(NewId, UntitledId);
}

TEST_F(WlrootsTitleSourceTest, RunReturnsPromptlyWhenAskedToStop) {
    auto Window = Client.Open("Open while watching");
    TRunningTitleSource Running(Source, Sink);
    ASSERT_TRUE(Running.WaitListening());

    Source.RequestStop();
    ASSERT_TRUE(Running.WaitEnded(2s));
    EXPECT_EQ(Running.Failure(), nullptr);
}

TEST(WlrootsProbeTest, FindsTheToplevelListOfSway) {
    const TWlrootsOffer Offer = ProbeWlrootsToplevels();
    EXPECT_TRUE(Offer.ToplevelsOffered);
    EXPECT_EQ(Offer.DisplayName, std::getenv("WAYLAND_DISPLAY"));
    EXPECT_EQ(Offer.CompositorName, "sway");
    EXPECT_EQ(TWlrootsTitleSource(Offer.CompositorName).Name(), "Wayland (sway)");
}

} // namespace
