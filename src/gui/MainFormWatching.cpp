#include "engine/WatchEngine.h"
#include "gui/Application.h"
#include "gui/EngineBridge.h"
#include "gui/GuiHandOver.h"
#include "gui/LogLine.h"
#include "gui/MainForm.h"
#include "gui/OptionsForm.h"
#include "gui/StartUpOptionsBox.h"
#include "gui/TrayIcon.h"
#include "gui/WarnFirstBox.h"
#include "platform/LocalTime.h"
#include "platform/TitleSources.h"
#include "settings/GuardRailKeys.h"
#include "shockers/ShockerMaximum.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSystemTrayIcon>
#include <QTimer>

#include <exception>
#include <stdexcept>
#include <string>

// Watch mode as the window shows it: the watch toggle, the engine's events, the notification-area icon
// and its menu, and the "Options" dialog with the limits.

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
    if (!Session) {
        SaveChoices();
        try {
            StartWatching();
        } catch (const std::exception& Error) {
            // The limits' file names the key and how to go on; it belongs in the log beside the box.
            Log(std::string("Watching did not start. ") + Error.what());
            throw;
        }
    } else {
        StopWatching();
        WatchButton->setText("Start watching");
        SetChoiceControlsEnabled(true);
    }
}

void TMainForm::StartWatching() {
    // A file that could not be read at the start may have been corrected or removed since, as its message
    // asks: it is read again, with the stimuli it counts, before its limits decide.
    if (!AppSettings->ReadError().empty() && AppSettings->ReadAgain()) {
        CountedSends = AppSettings->GuardRailSends();
        CountedLastSend = AppSettings->GuardRailLastSend();
    }
    TEngineSetup Setup;
    // Limits that cannot be read stop watching here: they are never taken as off.
    Setup.Limits = AppSettings->GuardRailOptions();
    Setup.KeptSends = CountedSends;
    Setup.KeptLastSend = CountedLastSend;
    const TGuardRailOptions Limits = Setup.Limits;

    // The window's choices are the one rule.
    TWatchRule Rule;
    Rule.Name = "Main window";
    Rule.TitleSearchText = TrimmedSearchText(TitleSearchTextEdit->text());
    if (Rule.TitleSearchText.empty())
        throw std::runtime_error("No text to find entered. Enter the text to find in window titles.");
    // The engine and its device report from their own threads; a new bridge for each run of watching
    // carries that to this window, and drops what comes once the run is over.
    auto NewBridge = std::make_unique<TEngineBridge>(this);
    TRuleTarget Target;
    Target.Device = CreateSelectedDevice([Tell = NewBridge->Subscriber()](const TDeviceState& State) {
        TEngineEvent Event;
        Event.Kind = TEngineEvent::DeviceState;
        Event.State = State;
        Tell(Event);
    });
    const TShocker& Shocker = (*ShockerList)[ShockerComboBox->currentIndex()];
    Target.ShockerName = Shocker.Name;
    Target.Maximum = ShockerMaximum(Shocker);
    Rule.Targets.push_back(std::move(Target));
    Rule.Stimulus = static_cast<TStimulusType>(StimulusTypeComboBox->currentIndex());
    Rule.Intensity = IntensitySpinEdit->value();
    Setup.Rules.push_back(std::move(Rule));
    // The rules after the window's, each with its schedule (MainFormRules.cpp).
    AddStoredRules(Setup, NewBridge->Subscriber());
    if (const TWarnFirstOptions WarnFirst = AppSettings->WarnFirstOptions(); WarnFirst.Enabled)
        Setup.WarnBeforeZap =
            TZapWarning{WarnFirst.Stimulus, WarnFirst.Intensity, std::chrono::seconds(WarnFirst.Seconds)};

    connect(NewBridge.get(), &TEngineBridge::EventArrived, this, [this](const TEngineEvent& Event, auto At) {
        TNudgekitApplication::RunEventHandler([&] { EngineEvent(Event, At); });
    });
    // Looking at the session may wait seconds for a bus that does not answer: the engine does it on its
    // own thread, and the sources' line reaches the log once they listen.
    // The desktop may need a step of the user's before every window can be seen: the status bar offers it.
    auto Choose = [this, HandOver = HandOver] {
        TTitleSourceSet Set = ChooseTitleSources();
        if (!Set.SetUpAction.empty())
            HandOver->Post(
                [this, Action = QString::fromStdString(Set.SetUpAction)] { OfferDesktopSetUp(Action); });
        return Set;
    };
    try {
        Session = std::make_unique<TWatchEngine>(
            std::move(Setup), TWatchEngine::TSourceChooser(std::move(Choose)), NewBridge->Subscriber());
    } catch (...) {
        RuleSchedules.reset();
        throw;
    }
    SessionGuardRailOptions = Limits;
    Bridge = NewBridge.release();
    CreateTrayIcon();
    StartFollowingSchedules();
    ShowDeviceState("No stimulus sent yet");
    WatchButton->setText("Stop watching");
    SetChoiceControlsEnabled(false);
}

void TMainForm::StopWatching() {
    if (!Session)
        return;
    // Joins every thread of watching: the stimuli under way are given up.
    Session.reset();
    StopFollowingSchedules();
    HideDesktopSetUp();
    delete Bridge;
    Bridge = nullptr;
    SessionPauseChanged(std::nullopt);
    ShowDeviceState("Not watching");
}

void TMainForm::EngineEvent(const TEngineEvent& Event, std::chrono::system_clock::time_point At) {
    if (!Event.Line.empty())
        AppendLogLine(FormatLogLine(At, Event.Line));
    switch (Event.Kind) {
    case TEngineEvent::DeviceState:
        if (Session && Event.State)
            ShowDeviceState(QString::fromStdString(Event.State->Text));
        break;
    case TEngineEvent::PauseChanged:
        SessionPauseChanged(Event.PauseEnd);
        break;
    case TEngineEvent::SendsCounted:
        SessionSendsChanged(Event.Sends, Event.LastSend);
        break;
    case TEngineEvent::Stopped:
        // The titles can no longer be watched: watching ends as if the user had stopped it.
        if (Session) {
            StopWatching();
            WatchButton->setText("Start watching");
            SetChoiceControlsEnabled(true);
        }
        break;
    default:
        break;
    }
}

void TMainForm::ShowDeviceState(const QString& Text) {
    DeviceStateLabel->setText(Text);
    DeviceStateText = Text;
    if (TrayIcon)
        TrayIcon->SetStateLine(Session ? TrayStateLine(Text) : QString());
}

void TMainForm::SessionPauseChanged(std::optional<std::chrono::system_clock::time_point> End) {
    setWindowTitle(End ? BaseCaption + " - paused until " + QString::fromStdString(FormatClockTime(*End))
                       : BaseCaption);
    if (TrayIcon)
        TrayIcon->ShowPaused(End.has_value());
}

void TMainForm::SessionSendsChanged(const std::vector<std::int64_t>& Sends,
                                    std::optional<std::int64_t> LastSend) {
    CountedSends = Sends;
    CountedLastSend = LastSend;
    // Kept at once, so that quitting and starting again gives neither the caps nor the cooldown a fresh
    // start.
    const TGuardRailOptions Options = AppSettings->GuardRailOptionsToEdit();
    if (!Options.CapsOn() && Options.CooldownSeconds == 0)
        return;
    AppSettings->SetGuardRailSends(Sends);
    if (LastSend)
        AppSettings->SetGuardRailLastSend(*LastSend);
    // On a thread of its own: a slow disk must not hold up the window after every stimulus.
    if (AppSettings->SaveInBackground(*SettingsWriter))
        return;
    try {
        AppSettings->Save();
    } catch (const std::exception& Error) {
        Log(Error.what());
    }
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
    if (!Session || !QSystemTrayIcon::isSystemTrayAvailable())
        return;
    // Hiding from inside the state change confuses some window managers; do it right after.
    QTimer::singleShot(0, this, [this] {
        if (!Session || !isMinimized())
            return;
        TrayIcon->Show();
        hide();
    });
}

void TMainForm::ShowAtStart(bool Minimized) {
    // The notification area's icon stands for watching, and without a notification area a hidden window
    // could not be brought back.
    if (Session && QSystemTrayIcon::isSystemTrayAvailable()) {
        TrayIcon->Show();
        return;
    }
    if (Minimized)
        showMinimized();
    else
        show();
}

void TMainForm::CreateTrayIcon() {
    if (TrayIcon)
        return;
    SetIcons();
    TrayIcon = new TTrayIcon(windowIcon(), this);
    auto Handle = [this](void (TMainForm::*Member)()) {
        return
            [this, Member] { TNudgekitApplication::RunEventHandler([this, Member] { (this->*Member)(); }); };
    };
    connect(TrayIcon, &TTrayIcon::ShowRequested, this, Handle(&TMainForm::BringToFront));
    connect(TrayIcon, &TTrayIcon::PauseResumeRequested, this, Handle(&TMainForm::PauseResumeRequested));
    connect(TrayIcon, &TTrayIcon::StopWatchingRequested, this, Handle(&TMainForm::StopWatchingRequested));
    // The event loop ends and the window is destroyed as when it is closed: the session stops first.
    connect(TrayIcon, &TTrayIcon::QuitRequested, this, [] { QCoreApplication::quit(); });
    connect(TrayIcon, &TTrayIcon::MenuAboutToShow, this,
            [this] { TrayIcon->EnableStopWatching(Session != nullptr); });
}

void TMainForm::BringToFront() {
    if (TrayIcon)
        TrayIcon->Hide();
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    raise();
    activateWindow();
}

void TMainForm::PauseResumeRequested() {
    if (Session)
        Session->TogglePause();
}

void TMainForm::StopWatchingRequested() {
    if (Session)
        WatchButtonClick();
    // Hidden in the notification area, the window would otherwise be out of reach once watching is off.
    if (!isVisible() || isMinimized())
        BringToFront();
}

void TMainForm::OptionsMenuItemClick() {
    // The file may have been corrected (or spoiled) since it was read: the dialog shows what it holds now.
    // Values that cannot be used show their defaults, and the dialog says which and why.
    AppSettings->ReadFileAgain();
    TOptionsForm Form(AppSettings->GuardRailOptionsToEdit(), this);
    Form.ShowSettingsProblems(AppSettings->OptionsProblems());
    const TWarnFirstOptions WarnFirst = AppSettings->WarnFirstOptionsToEdit();
    Form.WarnFirst()->SetOptions(WarnFirst);
    Form.StartUpOptions()->Load(*AppSettings);
    if (Form.exec() != QDialog::Accepted)
        return;
    // Only what the user changed is written: a value left alone keeps its bytes in the file, even one that
    // cannot be used, which then still stops watching rather than turning into its default. The next start
    // of watching uses them.
    AppSettings->SetWarnFirstOptions(Form.WarnFirst()->GetOptions(), WarnFirst);
    const TGuardRailOptions Shown = Form.ShownOptions();
    const TGuardRailOptions Edited = Form.GetOptions();
    AppSettings->SetGuardRailOptions(Edited, Shown);
    if (Session) {
        // The session takes what the file now says; while a value there still cannot be used, it keeps its
        // own limit for it, never the default the field showed.
        try {
            SessionGuardRailOptions = AppSettings->GuardRailOptions();
        } catch (const std::exception&) {
            for (const TGuardRailKey& Key : GuardRailKeys)
                if (Edited.*Key.Member != Shown.*Key.Member)
                    SessionGuardRailOptions.*Key.Member = Edited.*Key.Member;
            if (Edited.Ramp != Shown.Ramp)
                SessionGuardRailOptions.Ramp = Edited.Ramp;
        }
        Session->SetLimits(SessionGuardRailOptions);
    }
    if (Edited.CapsOn() && !CountedSends.empty())
        AppSettings->SetGuardRailSends(CountedSends);
    if (Edited.CooldownSeconds > 0 && CountedLastSend)
        AppSettings->SetGuardRailLastSend(*CountedLastSend);
    // The settings are kept even when the autostart entry could not be written; its error comes after.
    std::exception_ptr EntryError;
    try {
        Form.StartUpOptions()->Save(*AppSettings);
    } catch (...) {
        EntryError = std::current_exception();
    }
    // A dialog closed with OK but without a change leaves the file as it is, byte for byte.
    if (AppSettings->HasUnsavedChanges())
        AppSettings->Save();
    if (EntryError)
        std::rethrow_exception(EntryError);
}
