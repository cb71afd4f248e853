#include "app/Application.h"
#include "app/GuiHandOver.h"
#include "app/MainForm.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSystemTrayIcon>
#include <QTimer>

#include <stdexcept>
#include <string>

// Watch mode: the watch toggle, the window-title watcher, hiding in the notification area.

namespace {

// Blanks and control characters (codes 32 and below) at either end are not part of the text; those
// between words are.
std::u16string TrimmedSearchText(const QString& Text) {
    qsizetype First = 0;
    qsizetype End = Text.size();
    while (First < End && Text[First].unicode() <= 32)
        ++First;
    while (End > First && Text[End - 1].unicode() <= 32)
        --End;
    return Text.mid(First, End - First).toStdU16String();
}

} // namespace

void TMainForm::WatchButtonClick() {
    if (!Watcher) {
        SaveChoices();
        StartWatching();
    } else {
        StopWatching();
        WatchButton->setText("Start watching");
        SetChoiceControlsEnabled(true);
    }
}

void TMainForm::StartWatching() {
    std::u16string SearchText = TrimmedSearchText(TitleSearchTextEdit->text());
    if (SearchText.empty())
        throw std::runtime_error("No text to find entered. Enter the text to find in window titles.");
    std::shared_ptr<IStimulusDevice> NewDevice = CreateSelectedDevice();
    // Matches reach the window through the same hand-over as log lines, so none arrives once the window
    // is going; the watcher itself drops those still queued when it is destroyed.
    auto NewWatcher = std::make_unique<TWindowTitleWatcher>(
        std::move(SearchText), [this](TWindowTitleWatcher& Sender) { TitleWatcherMatch(Sender); },
        [HandOver = HandOver](std::function<void()> Action) { HandOver->Post(std::move(Action)); }, Logger());
    Device = std::move(NewDevice);
    Watcher = std::move(NewWatcher);
    CreateTrayIcon();
    WatchButton->setText("Stop watching");
    SetChoiceControlsEnabled(false);
}

void TMainForm::StopWatching() {
    // The watcher goes first: once it is destroyed no match can ask for the device any more. A stimulus
    // under way keeps its own reference to the device.
    Watcher.reset();
    Device.reset();
}

void TMainForm::TitleWatcherMatch(TWindowTitleWatcher&) {
    if (Device)
        GuardedTrigger();
}

void TMainForm::SetChoiceControlsEnabled(bool Enabled) {
    ShockerComboBox->setEnabled(Enabled);
    ConfigureShockersButton->setEnabled(Enabled);
    TitleSearchTextEdit->setEnabled(Enabled);
    StimulusTypeComboBox->setEnabled(Enabled);
    IntensitySpinEdit->setEnabled(Enabled);
    SendButton->setEnabled(Enabled);
}

void TMainForm::ApplicationPropertiesMinimize() {
    // Without a notification area a hidden window could not be brought back: it stays an ordinary
    // minimized window then.
    if (!Watcher || !QSystemTrayIcon::isSystemTrayAvailable())
        return;
    // Hiding from inside the state change confuses some window managers; do it right after.
    QTimer::singleShot(0, this, [this] {
        if (!Watcher || !isMinimized())
            return;
        TrayIcon->show();
        hide();
    });
}

void TMainForm::CreateTrayIcon() {
    if (TrayIcon)
        return;
    SetIcons();
    TrayIcon = new QSystemTrayIcon(windowIcon(), this);
    TrayIcon->setObjectName("TrayIcon");
    TrayIcon->setToolTip("Nudgekit is watching window titles");
    connect(TrayIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason Reason) {
        if (Reason == QSystemTrayIcon::Trigger)
            TNudgekitApplication::RunEventHandler([this] { TrayIconClick(); });
    });
    CreateTrayMenu();
}

void TMainForm::TrayIconClick() {
    BringToFront();
}

void TMainForm::BringToFront() {
    if (TrayIcon)
        TrayIcon->hide();
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    raise();
    activateWindow();
}
