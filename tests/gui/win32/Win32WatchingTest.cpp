// Watching inside the program on Windows: the WinEvent watcher sees another process's window take the text,
// and the selected PiShock shocker's broker, a local fake trusted through the system's Root store, gets the
// stimulus; while watching, minimizing puts the window into the notification area.
#include "app/NudgekitWindow.h"
#include "gui/MainForm.h"
#include "support/FakePiShockBroker.h"
#include "support/SiblingProgram.h"
#include "support/TempDataFolder.h"
#include "support/WindowsRootStore.h"
#include "support/qt/DialogTestHelpers.h"

#include <windows.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSystemTrayIcon>
#include <QTest>

#include <gmock/gmock.h>

#include <string>

using namespace std::chrono_literals;

namespace {

int Triggers(const TMainForm& Window) {
    return static_cast<int>(Find<QPlainTextEdit>(&Window, "LogMemo")->toPlainText().count("Triggered "));
}

// TitleShower.exe, showing Title in its window's title until this goes.
class TTitleShower {
public:
    explicit TTitleShower(const std::wstring& Title) {
        const std::wstring EventName = L"NudgekitTitleShowerStop" + std::to_wstring(GetCurrentProcessId());
        Stop = CreateEventW(nullptr, TRUE, FALSE, EventName.c_str());
        std::wstring CommandLine =
            L"\"" + SiblingPath(L"TitleShower.exe") + L"\" \"" + Title + L"\" " + EventName;
        STARTUPINFOW Startup{};
        Startup.cb = sizeof Startup;
        if (!CreateProcessW(nullptr, CommandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                            &Startup, &Process))
            ADD_FAILURE() << "TitleShower.exe did not start";
    }
    ~TTitleShower() {
        SetEvent(Stop);
        if (Process.hProcess) {
            if (WaitForSingleObject(Process.hProcess, 10000) != WAIT_OBJECT_0)
                TerminateProcess(Process.hProcess, 1);
            CloseHandle(Process.hThread);
            CloseHandle(Process.hProcess);
        }
        CloseHandle(Stop);
    }
    TTitleShower(const TTitleShower&) = delete;
    TTitleShower& operator=(const TTitleShower&) = delete;

    void StopShowing() const { SetEvent(Stop); }

private:
    HANDLE Stop = nullptr;
    PROCESS_INFORMATION Process{};
};

class Win32WatchingTest : public testing::Test {
protected:
    void SetUp() override {
        DataFolder.WriteDataFile("settings.dat", "[General]\r\nShowWelcomeMessage=0\r\n");
        DataFolder.WriteDataFile("shockers.dat",
                                 "[a]\r\nType=PiShock\r\nName=Collar\r\nUsername=ann\r\n"
                                 "ApiKey=secret\r\nUserId=1\r\nClientId=2\r\nShockerId=3\r\n");
        // No CA file: the broker's certificate is judged by the system, which trusts the test CA for now.
        Endpoints.PiShock = {"localhost", Broker.Port(), "", {}};
    }

    // Unique to this process: other programs on the display cannot match by chance.
    const std::string Text = "Blocked by Cold Turkey " + std::to_string(GetCurrentProcessId());
    TTrustedTestCa TrustedCa;
    TTempDataFolder DataFolder;
    TFakePiShockBroker Broker;
    TServiceEndpoints Endpoints;
};

TEST_F(Win32WatchingTest, AnotherProgramsTitleSendsTheChosenStimulus) {
    TNudgekitWindow Window(Endpoints);
    Find<QComboBox>(&Window, "StimulusTypeComboBox")->setCurrentIndex(2);
    Find<QSpinBox>(&Window, "IntensitySpinEdit")->setValue(35);
    Find<QLineEdit>(&Window, "TitleSearchTextEdit")->setText(QString::fromStdString(Text));
    QTest::mouseClick(Find<QPushButton>(&Window, "WatchButton"), Qt::LeftButton);
    ASSERT_EQ(Find<QPushButton>(&Window, "WatchButton")->text(), "Stop watching");

    {
        const std::wstring Title = L"Site " + std::wstring(Text.begin(), Text.end()) + L" - Browser";
        TTitleShower Shower(Title);
        EXPECT_TRUE(QTest::qWaitFor([&] { return Triggers(Window) > 0; }, 30000));
        Shower.StopShowing();
        ASSERT_TRUE(Broker.WaitForMessages(2, 10s)); // the opening PING, then the command
    }
    QTest::qWait(300);
    EXPECT_EQ(Triggers(Window), 1);
    const auto Messages = Broker.Messages();
    EXPECT_THAT(Messages.back().Text, testing::HasSubstr(R"("m" : "b", "i" : 35)"));

    QTest::mouseClick(Find<QPushButton>(&Window, "WatchButton"), Qt::LeftButton);
    EXPECT_EQ(Find<QPushButton>(&Window, "WatchButton")->text(), "Start watching");
}

TEST_F(Win32WatchingTest, MinimizingWhileWatchingHidesTheWindowInTheNotificationArea) {
    TNudgekitWindow Window(Endpoints);
    Window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Window));
    ASSERT_TRUE(QSystemTrayIcon::isSystemTrayAvailable());

    Find<QLineEdit>(&Window, "TitleSearchTextEdit")->setText(QString::fromStdString(Text));
    QTest::mouseClick(Find<QPushButton>(&Window, "WatchButton"), Qt::LeftButton);
    // The icon is made when watching first starts.
    auto* TrayIcon = Find<QSystemTrayIcon>(&Window, "TrayIcon");
    ASSERT_NE(TrayIcon, nullptr);
    Window.showMinimized();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Window.isVisible() && TrayIcon->isVisible(); }, 10000));
    // The second line is the broker connection's state, as the status bar shows it.
    EXPECT_EQ(TrayIcon->toolTip(),
              "Nudgekit is watching window titles\n" + Find<QLabel>(&Window, "DeviceStateLabel")->text());

    // What a click on the icon in the notification area reports.
    emit TrayIcon->activated(QSystemTrayIcon::Trigger);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Window.isVisible() && !TrayIcon->isVisible(); }, 10000));
    EXPECT_EQ(Find<QPushButton>(&Window, "WatchButton")->text(), "Stop watching");
}

} // namespace
