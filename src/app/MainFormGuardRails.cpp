#include "app/Application.h"
#include "app/MainForm.h"
#include "app/OptionsForm.h"
#include "app/StartUpOptionsBox.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QMenu>
#include <QSpinBox>
#include <QSystemTrayIcon>
#include <QTimer>

#include <chrono>
#include <exception>

// The guard rails between a match and a stimulus, their "Options" dialog, the pause and the notification
// area's menu.

using namespace std::chrono_literals;

namespace {

constexpr auto PauseLength = 15min;

QString ClockTime(std::chrono::system_clock::time_point Time) {
    return QDateTime::fromSecsSinceEpoch(
               std::chrono::duration_cast<std::chrono::seconds>(Time.time_since_epoch()).count())
        .toString("HH:mm");
}

} // namespace

void TMainForm::CreateGuardRails() {
    GuardRails = std::make_unique<TGuardRails>(AppSettings->GuardRailOptions());
    GuardRails->SetRecentSends(AppSettings->GuardRailSends());
    PauseTimer = new QTimer(this);
    PauseTimer->setSingleShot(true);
    // A coarse timer may fire a little early, and the pause would seem not yet over.
    PauseTimer->setTimerType(Qt::PreciseTimer);
    connect(PauseTimer, &QTimer::timeout, this,
            [this] { TNudgekitApplication::RunEventHandler([this] { PauseTimerTimer(); }); });
}

void TMainForm::GuardedTrigger() {
    if (const auto Line = GuardRails->EndPauseIfDue()) {
        Log(*Line);
        ShowPauseState();
    }
    const TGuardVerdict Verdict = GuardRails->Match(IntensitySpinEdit->value());
    if (Verdict.Send) {
        Trigger(Device, Verdict.Intensity, Verdict.IntensityNote);
        // Kept at once, so that quitting and starting again does not give the caps a fresh start.
        if (GuardRails->Options().CapsOn()) {
            AppSettings->SetGuardRailSends(GuardRails->RecentSends());
            try {
                AppSettings->Save();
            } catch (const std::exception& Error) {
                Log(Error.what());
            }
        }
    }
    if (!Verdict.Note.empty())
        Log(Verdict.Note);
}

void TMainForm::OptionsMenuItemClick() {
    TOptionsForm Form(GuardRails->Options(), this);
    Form.StartUpOptions()->Load(*AppSettings);
    if (Form.exec() != QDialog::Accepted)
        return;
    const TGuardRailOptions Options = Form.GetOptions();
    GuardRails->SetOptions(Options);
    AppSettings->SetGuardRailOptions(Options);
    if (Options.CapsOn() && !GuardRails->RecentSends().empty())
        AppSettings->SetGuardRailSends(GuardRails->RecentSends());
    // The settings are kept even when the autostart entry could not be written; its error comes after.
    std::exception_ptr EntryError;
    try {
        Form.StartUpOptions()->Save(*AppSettings);
    } catch (...) {
        EntryError = std::current_exception();
    }
    AppSettings->Save();
    if (EntryError)
        std::rethrow_exception(EntryError);
}

void TMainForm::CreateTrayMenu() {
    if (TrayMenu)
        return;
    TrayMenu = new QMenu(this);
    TrayMenu->setObjectName("TrayMenu");
    auto AddItem = [this](const char* Name, const QString& Caption, void (TMainForm::*Member)()) {
        QAction* Item = TrayMenu->addAction(Caption);
        Item->setObjectName(Name);
        connect(Item, &QAction::triggered, this, [this, Member] {
            TNudgekitApplication::RunEventHandler([this, Member] { (this->*Member)(); });
        });
        return Item;
    };
    ShowMenuItem = AddItem("ShowMenuItem", "Show Nudgekit", &TMainForm::ShowMenuItemClick);
    PauseMenuItem = AddItem("PauseMenuItem", "Pause for 15 minutes", &TMainForm::PauseMenuItemClick);
    StopWatchingMenuItem =
        AddItem("StopWatchingMenuItem", "Stop watching", &TMainForm::StopWatchingMenuItemClick);
    TrayMenu->addSeparator();
    QuitMenuItem = AddItem("QuitMenuItem", "Quit", &TMainForm::QuitMenuItemClick);
    connect(TrayMenu, &QMenu::aboutToShow, this,
            [this] { StopWatchingMenuItem->setEnabled(Watcher != nullptr); });
    TrayIcon->setContextMenu(TrayMenu);
    ShowPauseState();
}

void TMainForm::ShowMenuItemClick() {
    BringToFront();
}

void TMainForm::PauseMenuItemClick() {
    if (GuardRails->Paused()) {
        PauseTimer->stop();
        if (const auto Line = GuardRails->Resume())
            Log(*Line);
    } else {
        const auto Until = std::chrono::system_clock::now() + PauseLength;
        GuardRails->Pause(Until);
        PauseTimer->start(PauseLength);
        Log("Paused: matches send nothing until " + ClockTime(Until).toStdString() + ".");
    }
    ShowPauseState();
}

void TMainForm::PauseTimerTimer() {
    if (const auto Line = GuardRails->Resume())
        Log(*Line);
    ShowPauseState();
}

void TMainForm::StopWatchingMenuItemClick() {
    if (Watcher)
        WatchButtonClick();
    // Hidden in the notification area, the window would otherwise be out of reach once watching is off.
    if (!isVisible() || isMinimized())
        BringToFront();
}

void TMainForm::QuitMenuItemClick() {
    // The event loop ends and the window is destroyed as when it is closed: the watcher stops first.
    QCoreApplication::quit();
}

void TMainForm::ShowPauseState() {
    const auto End = GuardRails->PauseEnd();
    setWindowTitle(End ? BaseCaption + " - paused until " + ClockTime(*End) : BaseCaption);
    if (PauseMenuItem)
        PauseMenuItem->setText(End ? "Resume" : "Pause for 15 minutes");
}
