#include "app/NudgekitWindow.h"
#include "gui/MainForm.h"
#include "gui/MessageBoxes.h"
#include "gui/WelcomeDialog.h"
#include "support/TempDataFolder.h"

#include <QAction>
#include <QCoreApplication>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

namespace {

const QString ExpectedWelcomeText =
    "Nudgekit is a companion app for Cold Turkey Blocker. Whenever Cold Turkey blocks a website, Nudgekit "
    "sends the stimulus of your choice (zap, vibration or beep) to your shocker.\r\n\r\n"
    "Nudgekit works with Pavlok and PiShock shockers. It works with OpenShock shockers as well. Don't have "
    "one "
    "yet? Buy one from the \"Buy shockers\" menu.\r\n\r\n"
    "Nudgekit is a proof of concept. If you like it or have ideas to improve it, I'd love to hear from you "
    "at " +
    QString(WelcomeContactAddress) +
    ".\r\n\r\n"
    "Important: Nudgekit isn't affiliated with Cold Turkey Blocker. This is my own personal project.";

class WelcomeTest : public testing::Test {
protected:
    // Creates the window and shows it, then runs what the event loop has queued.
    void Start() {
        Window = std::make_unique<TNudgekitWindow>();
        Window->show();
        QCoreApplication::processEvents();
    }

    void Quit() { Window.reset(); }

    std::vector<TMessageBoxKind> Kinds() const {
        std::vector<TMessageBoxKind> Result;
        for (const TShownMessageBox& Box : Boxes.Shown)
            Result.push_back(Box.Kind);
        return Result;
    }

    TTempDataFolder Data;
    TMessageBoxScript Boxes;
    std::unique_ptr<TMainForm> Window;
};

TEST_F(WelcomeTest, TheFirstStartWelcomesOnceTheWindowIsOnScreenAndOnlyOnce) {
    bool WindowShownFirst = false;
    bool SavedBeforeClosed = true;
    Boxes.OnShow = [&](const TShownMessageBox&) {
        WindowShownFirst = Window && Window->isVisible();
        SavedBeforeClosed = std::filesystem::exists(Data.DataFile("settings.dat"));
    };
    Window = std::make_unique<TNudgekitWindow>();
    EXPECT_TRUE(Boxes.Shown.empty()) << "shown while the window was being created";
    Window->show();
    QCoreApplication::processEvents();

    ASSERT_EQ(Boxes.Shown.size(), 1u);
    EXPECT_EQ(Boxes.Shown[0].Kind, mbInformation);
    EXPECT_EQ(Boxes.Shown[0].Title, "Welcome to Nudgekit");
    EXPECT_EQ(Boxes.Shown[0].Text, ExpectedWelcomeText);
    EXPECT_TRUE(WindowShownFirst);
    EXPECT_FALSE(SavedBeforeClosed);
    EXPECT_EQ(Data.ReadDataFile("settings.dat"), "[General]\r\nShowWelcomeMessage=0\r\n");

    Quit();
    Boxes.Shown.clear();
    Start();
    EXPECT_TRUE(Boxes.Shown.empty());
}

TEST_F(WelcomeTest, AWindowClosedBeforeTheWelcomeDropsItAndItIsStillDue) {
    Window = std::make_unique<TNudgekitWindow>();
    Quit();
    QCoreApplication::processEvents();
    EXPECT_TRUE(Boxes.Shown.empty());
    EXPECT_FALSE(std::filesystem::exists(Data.DataFile("settings.dat")));

    Start();
    EXPECT_EQ(Kinds(), std::vector{mbInformation});
}

TEST_F(WelcomeTest, HandWrittenSettingsSurviveTheFirstStart) {
    Data.WriteDataFile("settings.dat", "; mine\r\n[Window]\r\nLeft=1\r\n\r\n[General]\r\n; keep\r\n"
                                       "ShowWelcomeMessage=\r\nColour=blue\r\n");
    Start();
    EXPECT_EQ(Kinds(), std::vector{mbInformation});
    EXPECT_EQ(Data.ReadDataFile("settings.dat"), "; mine\r\n[Window]\r\nLeft=1\r\n\r\n[General]\r\n; keep\r\n"
                                                 "ShowWelcomeMessage=0\r\nColour=blue\r\n");
}

TEST_F(WelcomeTest, TheMenuItemShowsTheWelcomeWithoutTouchingTheSetting) {
    const std::string Settings = "[General]\nShowWelcomeMessage=0\n";
    Data.WriteDataFile("settings.dat", Settings);
    Start();
    EXPECT_TRUE(Boxes.Shown.empty());

    Window->findChild<QAction*>("ShowWelcomeMessageMenuItem")->trigger();
    ASSERT_EQ(Kinds(), std::vector{mbInformation});
    EXPECT_EQ(Boxes.Shown[0].Title, "Welcome to Nudgekit");
    EXPECT_EQ(Boxes.Shown[0].Text, ExpectedWelcomeText);
    Quit();
    EXPECT_EQ(Data.ReadDataFile("settings.dat"), Settings);
}

TEST_F(WelcomeTest, AFirstStartThatCannotSaveShowsTheErrorAndGoesOn) {
    // A file where the data folder should be: it cannot be created, whoever runs the test.
    std::ofstream(Data.DataFolder()).put('x');
    Start();
    ASSERT_EQ(Kinds(), (std::vector{mbInformation, mbError}));
    EXPECT_TRUE(Boxes.Shown[1].Text.endsWith('.'));
    EXPECT_TRUE(Window->isVisible());

    Boxes.Shown.clear();
    Window->findChild<QAction*>("ShowWelcomeMessageMenuItem")->trigger();
    EXPECT_EQ(Kinds(), std::vector{mbInformation});
    Quit();
}

} // namespace
