// The X11 source where no X display can be reached: it must say why, not silently do nothing.
#include "platform/x11/X11TitleSource.h"
#include "support/EnvironmentVariable.h"
#include "support/RecordingTitleSink.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

TEST(X11TitleSource, TellsWhyItCannotWatchWithoutAnXDisplay) {
    struct TCase {
        std::optional<std::string> Display;
        std::optional<std::string> WaylandDisplay;
        std::string ExpectedPart;
    };
    const TCase Cases[] = {
        {std::nullopt, std::nullopt, "no X display is set"},
        {std::nullopt, "wayland-0", "Wayland session has no X server"},
        {":4711", std::nullopt, "X display \":4711\" can't be reached"},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.ExpectedPart);
        TEnvironmentVariable Display("DISPLAY", Case.Display);
        TEnvironmentVariable WaylandDisplay("WAYLAND_DISPLAY", Case.WaylandDisplay);
        TX11TitleSource Source;
        TRecordingTitleSink Sink;
        std::string Problem;
        try {
            Source.Run(Sink, [] { ADD_FAILURE() << "it cannot listen"; });
        } catch (const ETitleWatchUnavailable& Error) {
            Problem = Error.what();
        }
        EXPECT_NE(Problem.find(Case.ExpectedPart), std::string::npos) << Problem;
        EXPECT_NE(Problem.find("start watching again"), std::string::npos) << Problem;
    }
}

} // namespace
