// The wlroots source and a real toolkit: a native Wayland Qt window in another process (qt_title_window).
#include "platform/wayland/ChildProcess.h"
#include "support/RecordingTitleSink.h"
#include "platform/wayland/RunningTitleSource.h"
#include "platform/wayland/WlrootsTitleSource.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

namespace {

TEST(QtTitleWindowTest, ANativeQtWindowsTitleIsSeenAsItChanges) {
    TWlrootsTitleSource Source;
    TRecordingTitleSink Sink;
    TRunningTitleSource Running(Source, Sink);
    ASSERT_TRUE(Running.WaitListening());

    TChildProcess Window({NUDGEKIT_QT_TITLE_WINDOW, "Reading"}, {"QT_QPA_PLATFORM=wayland"});
    const std::uint64_t Id = Sink.WaitForCount(1).at(0).Window;
    Window.WriteLine("Blocked – für 🚫");
    Sink.WaitForCount(2);
    Window.WriteLine("Reading");
    Sink.WaitForCount(3);
    Window.CloseInput(); // it quits
    const int Status = Window.Wait();
    EXPECT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0) << Status;

    EXPECT_EQ(Sink.WaitForCount(4),
              (std::vector<TTitleFact>{Titled(Id, u"Reading"), Titled(Id, u"Blocked – für 🚫"),
                                       Titled(Id, u"Reading"), Gone(Id)}));
}

} // namespace
