#pragma once

#include "devices/DeviceState.h"
#include "devices/ServiceEndpoint.h"
#include "devices/StimulusDevice.h"
#include "settings/MainWindowChoices.h"
#include "settings/Settings.h"
#include "shockers/Shockers.h"

#include <QMainWindow>

#include <functional>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class QAction;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class TDispatcher;
class TRuleSchedules;
class QTimer;
struct TEngineSetup;
struct TStoredWatchRule;
class TEngineBridge;
class TGuiHandOver;
class TTrayIcon;
class TWatchEngine;
struct TEngineEvent;

// The program's one permanent window: the user's four choices (shocker, stimulus type, intensity, text to
// find in window titles), the test stimulus, the log and the menus of web links. Watching itself is a
// TWatchEngine; the window turns its choices into the engine's rule, starts and stops it, forwards the
// user's clicks and shows the engine's events.
class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    // Endpoints are handed to every device this window creates: the production services unless a test
    // points them elsewhere.
    explicit TMainForm(TServiceEndpoints Endpoints = {}, QWidget* Parent = nullptr);
    ~TMainForm() override;

    // Reloads the shocker list from its file and refills ShockerComboBox. The selection follows the shocker
    // by its Id, not by its name or place; the first shocker is selected when the old one is gone.
    void RefreshShockers();
    // A new device for the selected shocker; raises when no shocker is selected or the device can't be made.
    // StateHandler, when given, hears of the device's state on the device's threads.
    std::shared_ptr<IStimulusDevice> CreateSelectedDevice(TDeviceStateHandler StateHandler = {});
    // Logs the stimulus now chosen, held to the selected shocker's maximum, and hands it to Device's worker
    // of the test stimuli' dispatcher; returns at once.
    void Trigger(std::shared_ptr<IStimulusDevice> Device);
    // Appends a time-stamped line to the log. Any thread; the time is taken at the call.
    void Log(const std::string& Message);
    // Log as a callable that outlives this window: once the window is gone it drops its lines. This is what
    // devices and workers hold.
    TConnectionProblemHandler Logger();
    // Opens Address in the default web browser; raises when the system can't.
    void OpenWebPage(const std::string& Address);
    // Shows the window in front, from the notification area too: what a second start of the program asks.
    void BringToFront();
    // Puts the newly made window on screen as the program starts. A window that is watching already goes to
    // the notification area instead, when there is one, as it would when minimized; otherwise Minimized
    // gives an ordinary minimized window.
    void ShowAtStart(bool Minimized);

protected:
    bool event(QEvent* Event) override;
    void changeEvent(QEvent* Event) override;

private:
    QMenuBar* MainMenu;
    QMenu* BuyShockersMenuItem;
    QAction* BuyPavlokMenuItem;
    QAction* BuyPiShockMenuItem;
    QMenu* SettingsMenuItem;
    QAction* OptionsMenuItem;
    QAction* RulesMenuItem;
    QMenu* HelpMenuItem;
    QAction* ShowWelcomeMessageMenuItem;
    QAction* GetColdTurkeyMenuItem;
    QAction* ApiDocsSeparatorMenuItem;
    QAction* PavlokApiDocMenuItem;
    QAction* PiShockApiDocMenuItem;
    QAction* WebsiteSeparatorMenuItem;
    QAction* VisitMyWebsiteMenuItem;

    QWidget* SettingsPanel;
    QGroupBox* ShockerGroupBox;
    QComboBox* ShockerComboBox;
    QPushButton* ConfigureShockersButton;
    QGroupBox* StimulusGroupBox;
    QComboBox* StimulusTypeComboBox;
    QSpinBox* IntensitySpinEdit;
    QPushButton* SendButton;
    QGroupBox* TitleSearchTextGroupBox;
    QLineEdit* TitleSearchTextEdit;
    QPushButton* WatchButton;
    QGroupBox* LogGroupBox;
    QPlainTextEdit* LogMemo;
    // Under the client area: whether the device can be reached while watching, "Not watching" otherwise.
    QLabel* DeviceStateLabel;
    // Made when watching first starts: making one asks the desktop's session bus for a notification area,
    // which would hold up the window's first frame for nothing while the user is not watching.
    TTrayIcon* TrayIcon = nullptr;

    const TServiceEndpoints Endpoints;
    std::unique_ptr<TShockerList> ShockerList;
    // Shared with every worker and device handler; detached first thing when the window goes.
    std::shared_ptr<TGuiHandOver> HandOver;
    // Carries the test stimuli; its workers are joined when the window goes.
    std::unique_ptr<TDispatcher> TestStimuli;

    void CreateControls();
    void CreateMainMenu();
    void ConnectEvents();
    void FormCreate();
    void FormDestroy();
    void AppendLogLine(const std::string& Line);
    // Shows Message in the error box once the event loop runs; for what goes wrong while the window is made.
    void ShowStartUpError(const std::string& Message);
    // Gives the window and the application their icon; done right after the first frame.
    void SetIcons();
    bool IconsSet = false;

    void SendButtonClick();
    void BuyPavlokMenuItemClick();
    void BuyPiShockMenuItemClick();
    void GetColdTurkeyMenuItemClick();
    void PavlokApiDocMenuItemClick();
    void PiShockApiDocMenuItemClick();
    void VisitMyWebsiteMenuItemClick();

    void ConfigureShockersButtonClick();

    // Called while the window is created, after the stimulus types are filled and before the shocker list
    // is created; queues the first-run welcome when it is due.
    void CreateAppSettings();
    void ShowWelcomeDialog();
    void ShowFirstRunWelcome();
    void ShowWelcomeMessageMenuItemClick();
    std::unique_ptr<TSettings> AppSettings;
    // Keeps the limits' send times on disk without holding up the window; what fails is logged.
    std::unique_ptr<TBackgroundFileWriter> SettingsWriter;

    // Called while the window is created, after the shocker list is loaded: selects the stored choices,
    // then starts watching when the user asked for that.
    void RestoreChoices();
    void StartWatchingAtStart();
    TMainWindowChoices CurrentChoices() const;
    // Puts the choices into the settings document when they differ from those last put there or
    // restored; true when it did.
    bool WriteChoices();
    // WriteChoices, then writes the file; what goes wrong is logged.
    void SaveChoices();
    TMainWindowChoices WrittenChoices;

    // ---- Watching (MainFormWatching.cpp) ----------------------------------------------------------------
    void WatchButtonClick();
    // Starts watching with the choices now made; raises, changing nothing, when it cannot.
    void StartWatching();
    // Ends watching if it is on; called while the window is destroyed, before the shocker list goes.
    void StopWatching();
    // The window was minimized.
    void ApplicationPropertiesMinimize();
    void CreateTrayIcon();
    void PauseResumeRequested();
    void StopWatchingRequested();
    void OptionsMenuItemClick();
    // The engine's events, on the GUI thread.
    void EngineEvent(const TEngineEvent& Event, std::chrono::system_clock::time_point At);
    void SessionPauseChanged(std::optional<std::chrono::system_clock::time_point> End);
    void SessionSendsChanged(const std::vector<std::int64_t>& Sends, std::optional<std::int64_t> LastSend);
    // In the status bar and, while watching, on the notification-area icon's second line.
    void ShowDeviceState(const QString& Text);
    // The six choice controls are usable exactly when not watching.
    void SetChoiceControlsEnabled(bool Enabled);
    // Null while not watching. The bridge is made for each run of watching, so that what a device of an
    // earlier one tells late is not shown.
    std::unique_ptr<TWatchEngine> Session;
    TEngineBridge* Bridge = nullptr;
    // The stimuli the caps count and the last one's time, as the last session left them; the next one
    // starts from these.
    std::vector<std::int64_t> CountedSends;
    std::optional<std::int64_t> CountedLastSend;
    // The limits the session watches with, for the Options dialog to change only what the user changed.
    TGuardRailOptions SessionGuardRailOptions;
    QString BaseCaption;

    // ---- The other watch rules and the schedules (MainFormRules.cpp) --------------------------------------
    void RulesMenuItemClick();
    // Sends Rule's stimulus to each of its shockers, never limited, as the test button does.
    void TestRule(const TStoredWatchRule& Rule);
    // Adds the enabled rules kept in the settings after the window's own (already in Setup) and makes their
    // schedules decide when each may fire. Raises, changing nothing outside Setup, when a rule cannot be
    // used. Tell hears of each device's state.
    void AddStoredRules(TEngineSetup& Setup, const std::function<void(const TEngineEvent&)>& Tell);
    // Follows the schedules while watching: their log lines, the status line and the next wake-up.
    void StartFollowingSchedules();
    void StopFollowingSchedules();
    void SchedulesTimerFired();
    // The tray icon's second line: the device's state, then the rules' status when there is one.
    QString TrayStateLine(const QString& DeviceState) const;
    std::shared_ptr<TRuleSchedules> RuleSchedules;
    QTimer* SchedulesTimer = nullptr;
    QLabel* RulesStatusLabel = nullptr;
    QString DeviceStateText;

    // A step the desktop needs before every window can be seen ("Set up GNOME support..."), offered in
    // the status bar while watching; MainFormDesktopSetUp.cpp.
    void OfferDesktopSetUp(const QString& Action);
    void HideDesktopSetUp();
    void DesktopSetUpButtonClick();
    void JoinDesktopSetUp();
    // Created when first offered.
    QPushButton* DesktopSetUpButton = nullptr;
    // Takes the step off the GUI thread: it waits on the session bus.
    std::thread DesktopSetUpThread;
};
