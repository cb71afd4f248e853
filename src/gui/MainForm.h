#pragma once

#include "devices/DeviceState.h"
#include "devices/ServiceEndpoint.h"
#include "devices/StimulusDevice.h"
#include "gui/WatchingControl.h"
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
class TDesktopSetUpButton;
class TDispatcher;
class TRulesStatusLabel;
struct TStoredWatchRule;
class TEngineBridge;
class TGuiHandOver;
class IDesktopNotifier;
class TTrayIcon;
struct TEngineEvent;

// What the window works on: made by the program before the window, kept until after it.
struct TMainFormParts {
    TSettings& Settings;
    TShockerList& Shockers;
    IWatchingControl& Watching;
    // Handed to every device the window makes for a test stimulus.
    TServiceEndpoints Endpoints;
};

// The program's one permanent window: the user's four choices (shocker, stimulus type, intensity, text to
// find in window titles), the test stimulus, the log and the menus of web links. Watching itself is the
// program's (IWatchingControl); the window turns its choices into the window's rule, starts and stops
// watching, forwards the user's clicks and shows the engine's events. The program runs the start-up flow
// through the protected steps below.
class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TMainForm(TMainFormParts Parts, QWidget* Parent = nullptr);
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
    // Notices as the balloon of the window's notification-area icon, for a platform without a notification
    // service of its own; any thread, dropped once the window goes.
    std::shared_ptr<IDesktopNotifier> TrayNotifier();

protected:
    bool event(QEvent* Event) override;
    void changeEvent(QEvent* Event) override;

    // ---- The start-up flow's steps ----------------------------------------------------------------------
    // Shows Message in the error box once the event loop runs; for what goes wrong while the window is made.
    void ShowStartUpError(const std::string& Message);
    // The first run's welcome, once the event loop runs and the window is on screen; dropped when the
    // window goes first.
    void QueueFirstRunWelcome();
    // Selects the stored choices; called once the shocker list is loaded.
    void RestoreChoices();
    // Starts watching when the user asked for that at every start.
    void StartWatchingAtStart();

private:
    QMenuBar* MainMenu;
    QMenu* BuyShockersMenuItem;
    QAction* BuyPavlokMenuItem;
    QAction* BuyPiShockMenuItem;
    QAction* BuyOpenShockMenuItem;
    QMenu* SettingsMenuItem;
    QAction* OptionsMenuItem;
    QAction* RulesMenuItem;
    QMenu* HelpMenuItem;
    QAction* ShowWelcomeMessageMenuItem;
    QAction* GetColdTurkeyMenuItem;
    QAction* ApiDocsSeparatorMenuItem;
    QAction* PavlokApiDocMenuItem;
    QAction* PiShockApiDocMenuItem;
    QAction* OpenShockApiDocMenuItem;
    QAction* WebsiteSeparatorMenuItem;
    QAction* VisitMyWebsiteMenuItem;
    QAction* AboutSeparatorMenuItem;
    QAction* AboutMenuItem;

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

    TSettings* const AppSettings;
    TShockerList* const ShockerList;
    IWatchingControl& Watching;
    const TServiceEndpoints Endpoints;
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
    // Gives the window and the application their icon; done right after the first frame.
    void SetIcons();
    bool IconsSet = false;

    void SendButtonClick();
    void BuyPavlokMenuItemClick();
    void BuyPiShockMenuItemClick();
    void BuyOpenShockMenuItemClick();
    void GetColdTurkeyMenuItemClick();
    void PavlokApiDocMenuItemClick();
    void PiShockApiDocMenuItemClick();
    void OpenShockApiDocMenuItemClick();
    void VisitMyWebsiteMenuItemClick();
    void AboutMenuItemClick();

    void ConfigureShockersButtonClick();

    void ShowWelcomeDialog();
    void ShowFirstRunWelcome();
    void ShowWelcomeMessageMenuItemClick();

    TMainWindowChoices CurrentChoices() const;
    // Puts the choices into the settings document when they differ from those last put there or
    // restored; true when it did.
    bool WriteChoices();
    // WriteChoices, then writes the file; what goes wrong is logged.
    void SaveChoices();
    TMainWindowChoices WrittenChoices;

    // ---- Watching
    // -------------------------------------------------------------------------------------------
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
    // Made for each run of watching, so that what a device of an earlier one tells late is not shown.
    TEngineBridge* Bridge = nullptr;
    QString BaseCaption;

    // ---- The other watch rules and the schedules
    // -----------------------------------------------------------
    void RulesMenuItemClick();
    // Sends Rule's stimulus to each of its shockers, never limited, as the test button does.
    void TestRule(const TStoredWatchRule& Rule);
    // Shows the rules' status in the status bar while watching follows their schedules.
    void FollowSchedules();
    // The status bar's line on pauses and rules, made when there is first something to say.
    TRulesStatusLabel* StatusLabel();
    // The tray icon's second line: the device's state, then the rules' status when there is one.
    QString TrayStateLine(const QString& DeviceState) const;
    // Created when watching first follows schedules.
    TRulesStatusLabel* RulesStatusLabel = nullptr;
    QString DeviceStateText;

    // A step the desktop needs before every window can be seen ("Set up GNOME support..."), offered in
    // the status bar while watching; created when first offered.
    void OfferDesktopSetUp(const QString& Action);
    TDesktopSetUpButton* DesktopSetUpButton = nullptr;
};
