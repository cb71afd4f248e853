// "Set up GNOME support..." in a real headless GNOME Shell whose copy of Nudgekit's extension is turned off:
// watching starts, the status bar offers the step, and once it is taken the windows are seen without
// starting watching again. Run inside the shell's session by with_gnome_shell.sh.
#include "app/NudgekitWindow.h"
#include "gui/MainForm.h"
#include "gui/MessageBoxes.h"
#include "platform/gnome/GnomeShellTexts.h"
#include "platform/kwin/KWinTestKit.h"
#include "support/FakeHttpsServer.h"
#include "support/TempDataFolder.h"
#include "support/qt/DialogTestHelpers.h"
#include "support/qt/LogMessages.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gmock/gmock.h>

#include <algorithm>
#include <string>

using namespace std::chrono_literals;

namespace {

bool Logged(const TMainForm& Window, const std::string& Line) {
    const auto Lines = LogMessages(Window);
    return std::find(Lines.begin(), Lines.end(), Line) != Lines.end();
}

TEST(GnomeSetUp, TurningTheExtensionOnLetsWatchingSeeWindowsWithoutARestart) {
    TTempDataFolder DataFolder;
    DataFolder.WriteDataFile("settings.dat", "[General]\r\nShowWelcomeMessage=0\r\n");
    DataFolder.WriteDataFile("shockers.dat", "[a]\r\nType=Pavlok\r\nName=Arm\r\nApiToken=secret\r\n");
    TFakeHttpsServer Pavlok;
    TServiceEndpoints Endpoints;
    Endpoints.Pavlok = Pavlok.Endpoint();
    TNudgekitWindow Window(Endpoints);
    Window.show();
    TMessageBoxScript Boxes;
    Find<QLineEdit>(&Window, "TitleSearchTextEdit")->setText("Blocked by Cold Turkey");
    QTest::mouseClick(Find<QPushButton>(&Window, "WatchButton"), Qt::LeftButton);

    const auto Offered = [&] {
        const auto* Button = Window.findChild<QPushButton*>("GnomeSetUpButton");
        return Button && !Button->isHidden() && Button->isEnabled();
    };
    ASSERT_TRUE(QTest::qWaitFor(Offered, 60000)) << testing::PrintToString(LogMessages(Window));
    EXPECT_EQ(Find<QPushButton>(&Window, "GnomeSetUpButton")->text(), GnomeShellTexts::SetUpAction);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return Logged(Window, std::string("Watching window titles on Wayland (GNOME). ") +
                                      GnomeShellTexts::ExtensionDisabled);
        },
        60000))
        << testing::PrintToString(LogMessages(Window));

    QTest::mouseClick(Find<QPushButton>(&Window, "GnomeSetUpButton"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Logged(Window, GnomeShellTexts::WindowsBack); }, 60000))
        << testing::PrintToString(LogMessages(Window));
    EXPECT_TRUE(Logged(Window, GnomeShellTexts::SetUpEnabled));
    EXPECT_TRUE(Find<QPushButton>(&Window, "GnomeSetUpButton")->isHidden());
    EXPECT_THAT(Boxes.Shown, testing::IsEmpty());

    // The test's window is a native Wayland client of the shell; this window stays off screen.
    TTitledWindow Browser;
    Browser.Open("Blocked by Cold Turkey - Browser");
    ASSERT_TRUE(Pavlok.WaitForRequests(1, 60s)) << testing::PrintToString(LogMessages(Window));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const auto Lines = LogMessages(Window);
            return std::any_of(Lines.begin(), Lines.end(),
                               [](const std::string& Line) { return Line.rfind("Triggered ", 0) == 0; });
        },
        10000));
    Browser.Close();
    EXPECT_EQ(Pavlok.Requests().size(), 1u);
}

} // namespace
