// Renders the main window, the configure dialog with a PiShock shocker selected, the add dialog, the
// welcome box, the options dialog, the rules dialog with its editor and the notification area's menu into PNG
// files, for the README. Runs on a real X display (scripts/screenshots.sh starts Xvfb with a window manager,
// so the pictures include the title bars) with a data folder of its own.
#include "app/NudgekitWindow.h"
#include "gui/AddShockerForm.h"
#include "gui/Application.h"
#include "gui/ConfigureShockersForm.h"
#include "gui/MainForm.h"
#include "gui/OptionsForm.h"
#include "gui/RulesForm.h"
#include "gui/WarnFirstBox.h"
#include "gui/WelcomeDialog.h"

#include <QDir>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>

namespace {

const char ShockerList[] = "[{6F1A3C52-8D4B-4E27-9B0F-2C7E5A913D04}]\r\n"
                           "Type=Pavlok\r\n"
                           "Name=Pavlok on my wrist\r\n"
                           "ApiToken=example-token\r\n"
                           "\r\n"
                           "[{B2E0947D-15C3-4F6A-8E21-7D4C09A5F3B8}]\r\n"
                           "Type=PiShock\r\n"
                           "Name=PiShock collar\r\n"
                           "Username=example\r\n"
                           "ApiKey=00000000-0000-0000-0000-000000000000\r\n"
                           "UserId=1001\r\n"
                           "ClientId=42\r\n"
                           "ShockerId=7\r\n";

void Settle(int Milliseconds = 400) {
    QEventLoop Loop;
    QTimer::singleShot(Milliseconds, &Loop, &QEventLoop::quit);
    Loop.exec();
}

// The window with its frame, as the window manager drew it.
void Save(QWidget* Widget, const QString& FilePath) {
    Widget->raise();
    Widget->activateWindow();
    Settle();
    const QRect Frame = Widget->frameGeometry();
    QPixmap Picture = Widget->screen()->grabWindow(0, Frame.x(), Frame.y(), Frame.width(), Frame.height());
    if (Picture.isNull() || !Picture.save(FilePath))
        std::fprintf(stderr, "could not save %s\n", qPrintable(FilePath));
    else
        std::printf("%s\n", qPrintable(FilePath));
}

// Shows a modal box through Show and saves it as soon as it is on screen, then closes it.
void SaveModal(const std::function<void()>& Show, const QString& FilePath) {
    QTimer::singleShot(300, [FilePath] {
        if (QWidget* Box = QApplication::activeModalWidget()) {
            Save(Box, FilePath);
            Box->close();
        }
    });
    Show();
}

} // namespace

int main(int Argc, char** Argv) {
    if (Argc != 2) {
        std::fprintf(stderr, "usage: nudgekit_screenshots <output folder>\n");
        return 2;
    }
    QTemporaryDir DataRoot;
    setenv("XDG_CONFIG_HOME", qPrintable(DataRoot.path()), 1);
    QDir().mkpath(DataRoot.path() + "/Nudgekit");
    std::ofstream(qPrintable(DataRoot.path() + "/Nudgekit/shockers.dat"), std::ios::binary) << ShockerList;
    std::ofstream(qPrintable(DataRoot.path() + "/Nudgekit/settings.dat"), std::ios::binary)
        << "[General]\r\nShowWelcomeMessage=0\r\n";

    TNudgekitApplication Application(Argc, Argv);
    const QString Folder = QString::fromLocal8Bit(Argv[1]);
    QDir().mkpath(Folder);

    TNudgekitWindow MainForm;
    MainForm.show();
    MainForm.Log("Triggered Vibrate at intensity 70");
    Save(&MainForm, Folder + "/main-window.png");

    TConfigureShockersForm Configure(&MainForm);
    Configure.LoadShockers();
    Configure.findChild<QListWidget*>("ShockerListBox")->setCurrentRow(1);
    // What "Check connection" says when the broker takes the credentials.
    Configure.findChild<QLabel*>("CheckConnectionLabel")
        ->setText("The PiShock broker accepts the user name and API key: it answered the PING.");
    Configure.show();
    Save(&Configure, Folder + "/configure-shockers.png");
    Configure.hide();

    TAddShockerForm Add(&MainForm);
    Add.findChild<QLineEdit*>("NameEdit")->setText("Pavlok on my wrist");
    SaveModal([&Add] { Add.exec(); }, Folder + "/add-shocker.png");

    SaveModal([&MainForm] { ShowWelcomeMessage(&MainForm); }, Folder + "/welcome.png");

    TGuardRailOptions Limits;
    Limits.CooldownSeconds = 60;
    Limits.HourlyCap = 5;
    Limits.DailyCap = 20;
    Limits.Ramp = true;
    Limits.RampMinutes = 10;
    Limits.RampStep = 5;
    Limits.RampCeiling = 90;
    Limits.Ceiling = 80;
    TOptionsForm Options(Limits, &MainForm);
    Options.WarnFirst()->SetOptions({true, stVibrate, 40, 5});
    SaveModal([&Options] { Options.exec(); }, Folder + "/options.png");

    TStoredWatchRule MainRule;
    MainRule.TitleSearchText = "Blocked by Cold Turkey";
    TStoredWatchRule Evening;
    Evening.Name = "Evening video";
    Evening.TitleSearchText = "YouTube";
    Evening.Intensity = 30;
    Evening.ShockerIds = {"{6F1A3C52-8D4B-4E27-9B0F-2C7E5A913D04}", "{B2E0947D-15C3-4F6A-8E21-7D4C09A5F3B8}"};
    Evening.Schedule = "Mon,Tue,Wed,Thu,Fri 20:00-23:30; Sat,Sun 10:00-02:00";
    TStoredWatchRule Social;
    Social.Name = "Social sites";
    Social.TitleSearchText = "Reddit";
    Social.StimulusType = stBeep;
    Social.ShockerIds = {"{6F1A3C52-8D4B-4E27-9B0F-2C7E5A913D04}"};
    Social.Enabled = false;
    TRulesForm Rules(TWatchRuleList(MainRule, {Evening, Social}),
                     {{"{6F1A3C52-8D4B-4E27-9B0F-2C7E5A913D04}", "Pavlok on my wrist"},
                      {"{B2E0947D-15C3-4F6A-8E21-7D4C09A5F3B8}", "PiShock collar"}},
                     &MainForm);
    Rules.findChild<QListWidget*>("RuleListBox")->setCurrentRow(1);
    SaveModal([&Rules] { Rules.exec(); }, Folder + "/rules.png");
    TRuleEditForm Editor(Evening,
                         {{"{6F1A3C52-8D4B-4E27-9B0F-2C7E5A913D04}", "Pavlok on my wrist"},
                          {"{B2E0947D-15C3-4F6A-8E21-7D4C09A5F3B8}", "PiShock collar"}},
                         false, &MainForm);
    SaveModal([&Editor] { Editor.exec(); }, Folder + "/rule-editor.png");

    // The menu belongs to the notification area's icon, which is made when watching starts; a menu has no
    // frame, so the widget itself is the picture.
    MainForm.findChild<QPushButton*>("WatchButton")->click();
    if (auto* TrayMenu = MainForm.findChild<QMenu*>("TrayMenu")) {
        TrayMenu->popup(MainForm.geometry().center());
        Settle();
        if (TrayMenu->grab().save(Folder + "/tray-menu.png"))
            std::printf("%s\n", qPrintable(Folder + "/tray-menu.png"));
        TrayMenu->hide();
    }
    return 0;
}
