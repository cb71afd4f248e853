#include "gui/MainForm.h"

#include "devices/StimulusType.h"
#include "engine/Dispatcher.h"
#include "engine/EngineEvent.h"
#include "engine/EngineText.h"
#include "engine/StimulusPolicy.h"
#include "gui/AboutForm.h"
#include "gui/Application.h"
#include "gui/ConfigureShockersForm.h"
#include "gui/DesktopSetUpButton.h"
#include "gui/EngineBridge.h"
#include "gui/GuiHandOver.h"
#include "gui/LogLine.h"
#include "gui/MessageBoxes.h"
#include "gui/OptionsForm.h"
#include "gui/RuleEditForm.h"
#include "gui/RulesForm.h"
#include "gui/RulesStatusLabel.h"
#include "gui/StartUpOptionsBox.h"
#include "gui/TrayIcon.h"
#include "gui/TrayNotifier.h"
#include "gui/WarnFirstBox.h"
#include "gui/WebAddresses.h"
#include "gui/WelcomeDialog.h"
#include "platform/LocalTime.h"
#include "schedule/RuleSchedules.h"
#include "settings/StartUpOptions.h"
#include "settings/WatchRuleList.h"
#include "settings/WatchRuleSettings.h"
#include "shockers/ShockerMaximum.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSpinBox>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <chrono>
#include <exception>
#include <stdexcept>

namespace {

QIcon ApplicationIcon() {
    QIcon Icon;
    for (int Size : {16, 32, 48, 64, 128, 256})
        Icon.addFile(QStringLiteral(":/icons/nudgekit-%1.png").arg(Size), QSize(Size, Size));
    return Icon;
}

QString ToQString(const std::string& Text) {
    return QString::fromStdString(Text);
}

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

TMainForm::TMainForm(TMainFormParts Parts, QWidget* Parent)
    : QMainWindow(Parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                              Qt::WindowCloseButtonHint),
      AppSettings(&Parts.Settings), ShockerList(&Parts.Shockers), Watching(Parts.Watching),
      Endpoints(std::move(Parts.Endpoints)), HandOver(std::make_shared<TGuiHandOver>(this)),
      TestStimuli(std::make_unique<TDispatcher>(false)) {
    Q_INIT_RESOURCE(nudgekit);
    setObjectName("MainForm");
    setWindowTitle("Nudgekit");
    CreateMainMenu();
    CreateControls();
    ConnectEvents();
    FormCreate();
}

TMainForm::~TMainForm() {
    FormDestroy();
}

void TMainForm::CreateMainMenu() {
    MainMenu = new QMenuBar(this);
    MainMenu->setObjectName("MainMenu");
    setMenuBar(MainMenu);

    auto AddItem = [](QMenu* Menu, const char* Name, const QString& Caption) {
        QAction* Item = Menu->addAction(Caption);
        Item->setObjectName(Name);
        return Item;
    };
    auto AddSeparator = [](QMenu* Menu, const char* Name) {
        QAction* Separator = Menu->addSeparator();
        Separator->setObjectName(Name);
        return Separator;
    };

    BuyShockersMenuItem = MainMenu->addMenu("Buy shockers");
    BuyShockersMenuItem->setObjectName("BuyShockersMenuItem");
    BuyPavlokMenuItem = AddItem(BuyShockersMenuItem, "BuyPavlokMenuItem", "Buy a Pavlok");
    BuyPiShockMenuItem = AddItem(BuyShockersMenuItem, "BuyPiShockMenuItem", "Buy a PiShock");
    BuyOpenShockMenuItem = AddItem(BuyShockersMenuItem, "BuyOpenShockMenuItem", "Buy an OpenShock");

    SettingsMenuItem = MainMenu->addMenu("Settings");
    SettingsMenuItem->setObjectName("SettingsMenuItem");
    OptionsMenuItem = AddItem(SettingsMenuItem, "OptionsMenuItem", "Options...");
    RulesMenuItem = AddItem(SettingsMenuItem, "RulesMenuItem", "Rules...");

    HelpMenuItem = MainMenu->addMenu("Help");
    HelpMenuItem->setObjectName("HelpMenuItem");
    ShowWelcomeMessageMenuItem = AddItem(HelpMenuItem, "ShowWelcomeMessageMenuItem", "Show welcome message");
    GetColdTurkeyMenuItem = AddItem(HelpMenuItem, "GetColdTurkeyMenuItem", "Get Cold Turkey Blocker");
    ApiDocsSeparatorMenuItem = AddSeparator(HelpMenuItem, "ApiDocsSeparatorMenuItem");
    PavlokApiDocMenuItem = AddItem(HelpMenuItem, "PavlokApiDocMenuItem", "Pavlok API documentation");
    PiShockApiDocMenuItem = AddItem(HelpMenuItem, "PiShockApiDocMenuItem", "PiShock API documentation");
    OpenShockApiDocMenuItem = AddItem(HelpMenuItem, "OpenShockApiDocMenuItem", "OpenShock API documentation");
    WebsiteSeparatorMenuItem = AddSeparator(HelpMenuItem, "WebsiteSeparatorMenuItem");
    VisitMyWebsiteMenuItem = AddItem(HelpMenuItem, "VisitMyWebsiteMenuItem", "Visit my website");
    AboutSeparatorMenuItem = AddSeparator(HelpMenuItem, "AboutSeparatorMenuItem");
    AboutMenuItem = AddItem(HelpMenuItem, "AboutMenuItem", "About Nudgekit");
}

void TMainForm::CreateControls() {
    // Sizes are designed for 96 DPI and grow with the screen's logical DPI.
    const double Scale = logicalDpiX() / 96.0;
    auto Scaled = [Scale](int Pixels) { return qRound(Pixels * Scale); };
    auto SetGroupMargins = [&](QLayout* Layout) {
        Layout->setContentsMargins(Scaled(8), Scaled(6), Scaled(8), Scaled(8));
        Layout->setSpacing(Scaled(6));
    };

    auto* Client = new QWidget(this);
    Client->setFixedSize(Scaled(727), Scaled(309));
    setCentralWidget(Client);
    auto* ClientLayout = new QHBoxLayout(Client);
    ClientLayout->setContentsMargins(Scaled(8), Scaled(8), Scaled(8), Scaled(8));
    // A little more than the column's own 8, so the log group comes to its designed 450 wide.
    ClientLayout->setSpacing(Scaled(11));

    SettingsPanel = new QWidget(Client);
    SettingsPanel->setObjectName("SettingsPanel");
    SettingsPanel->setFixedWidth(Scaled(250));
    auto* PanelLayout = new QVBoxLayout(SettingsPanel);
    PanelLayout->setContentsMargins(0, 0, 0, 0);
    PanelLayout->setSpacing(Scaled(8));

    ShockerGroupBox = new QGroupBox(" Shocker ", SettingsPanel);
    ShockerGroupBox->setObjectName("ShockerGroupBox");
    auto* ShockerLayout = new QVBoxLayout(ShockerGroupBox);
    SetGroupMargins(ShockerLayout);
    ShockerComboBox = new QComboBox(ShockerGroupBox);
    ShockerComboBox->setObjectName("ShockerComboBox");
    ShockerLayout->addWidget(ShockerComboBox);
    ConfigureShockersButton = new QPushButton("Configure shockers", ShockerGroupBox);
    ConfigureShockersButton->setObjectName("ConfigureShockersButton");
    ShockerLayout->addWidget(ConfigureShockersButton);
    PanelLayout->addWidget(ShockerGroupBox);

    StimulusGroupBox = new QGroupBox(" Stimulus type and intensity (%) ", SettingsPanel);
    StimulusGroupBox->setObjectName("StimulusGroupBox");
    auto* StimulusLayout = new QVBoxLayout(StimulusGroupBox);
    SetGroupMargins(StimulusLayout);
    auto* StimulusRow = new QHBoxLayout;
    StimulusRow->setSpacing(Scaled(6));
    StimulusTypeComboBox = new QComboBox(StimulusGroupBox);
    StimulusTypeComboBox->setObjectName("StimulusTypeComboBox");
    StimulusRow->addWidget(StimulusTypeComboBox, 1);
    IntensitySpinEdit = new QSpinBox(StimulusGroupBox);
    IntensitySpinEdit->setObjectName("IntensitySpinEdit");
    IntensitySpinEdit->setRange(TMainWindowChoices::MinIntensity, TMainWindowChoices::MaxIntensity);
    IntensitySpinEdit->setValue(TMainWindowChoices().Intensity);
    IntensitySpinEdit->setFixedWidth(Scaled(75));
    StimulusRow->addWidget(IntensitySpinEdit);
    StimulusLayout->addLayout(StimulusRow);
    SendButton = new QPushButton("Send test stimulus", StimulusGroupBox);
    SendButton->setObjectName("SendButton");
    StimulusLayout->addWidget(SendButton);
    PanelLayout->addWidget(StimulusGroupBox);

    TitleSearchTextGroupBox = new QGroupBox(" Text to find in window titles ", SettingsPanel);
    TitleSearchTextGroupBox->setObjectName("TitleSearchTextGroupBox");
    auto* TitleSearchLayout = new QVBoxLayout(TitleSearchTextGroupBox);
    SetGroupMargins(TitleSearchLayout);
    TitleSearchTextEdit =
        new QLineEdit(QString::fromStdString(TMainWindowChoices().TitleSearchText), TitleSearchTextGroupBox);
    TitleSearchTextEdit->setObjectName("TitleSearchTextEdit");
    TitleSearchLayout->addWidget(TitleSearchTextEdit);
    PanelLayout->addWidget(TitleSearchTextGroupBox);

    WatchButton = new QPushButton("Start watching", SettingsPanel);
    WatchButton->setObjectName("WatchButton");
    QFont BoldFont = WatchButton->font();
    BoldFont.setBold(true);
    WatchButton->setFont(BoldFont);
    WatchButton->setMinimumHeight(Scaled(32));
    PanelLayout->addWidget(WatchButton);
    PanelLayout->addStretch(1);
    ClientLayout->addWidget(SettingsPanel);

    LogGroupBox = new QGroupBox(" Log ", Client);
    LogGroupBox->setObjectName("LogGroupBox");
    auto* LogLayout = new QVBoxLayout(LogGroupBox);
    SetGroupMargins(LogLayout);
    LogMemo = new QPlainTextEdit(LogGroupBox);
    LogMemo->setObjectName("LogMemo");
    LogMemo->setReadOnly(true);
    // Read-only, yet the keyboard can still move through and copy from the log.
    LogMemo->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    LogMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    LogMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    LogMemo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    LogLayout->addWidget(LogMemo);
    ClientLayout->addWidget(LogGroupBox, 1);

    setTabOrder(ShockerComboBox, ConfigureShockersButton);
    setTabOrder(ConfigureShockersButton, StimulusTypeComboBox);
    setTabOrder(StimulusTypeComboBox, IntensitySpinEdit);
    setTabOrder(IntensitySpinEdit, SendButton);
    setTabOrder(SendButton, TitleSearchTextEdit);
    setTabOrder(TitleSearchTextEdit, WatchButton);
    setTabOrder(WatchButton, LogMemo);

    // The status bar sits under the client area, which keeps its size and layout.
    DeviceStateLabel = new QLabel("Not watching", this);
    DeviceStateLabel->setObjectName("DeviceStateLabel");
    // In line with the group boxes above it.
    DeviceStateLabel->setContentsMargins(Scaled(8), 0, Scaled(8), Scaled(2));
    statusBar()->setSizeGripEnabled(false);
    statusBar()->addWidget(DeviceStateLabel, 1);

    // The window keeps the size of its content: fixed, with no maximize box.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    adjustSize();
    if (const QScreen* Screen = screen()) {
        QRect Frame = frameGeometry();
        Frame.moveCenter(Screen->availableGeometry().center());
        move(Frame.topLeft());
    }
}

void TMainForm::ConnectEvents() {
    // Every handler runs under the error box's catch, so nothing it raises unwinds through Qt's frames.
    auto Handler = [this](void (TMainForm::*Member)()) {
        return
            [this, Member] { TNudgekitApplication::RunEventHandler([this, Member] { (this->*Member)(); }); };
    };
    connect(SendButton, &QPushButton::clicked, this, Handler(&TMainForm::SendButtonClick));
    connect(WatchButton, &QPushButton::clicked, this, Handler(&TMainForm::WatchButtonClick));
    connect(ConfigureShockersButton, &QPushButton::clicked, this,
            Handler(&TMainForm::ConfigureShockersButtonClick));
    connect(BuyPavlokMenuItem, &QAction::triggered, this, Handler(&TMainForm::BuyPavlokMenuItemClick));
    connect(BuyPiShockMenuItem, &QAction::triggered, this, Handler(&TMainForm::BuyPiShockMenuItemClick));
    connect(BuyOpenShockMenuItem, &QAction::triggered, this, Handler(&TMainForm::BuyOpenShockMenuItemClick));
    connect(OptionsMenuItem, &QAction::triggered, this, Handler(&TMainForm::OptionsMenuItemClick));
    connect(RulesMenuItem, &QAction::triggered, this, Handler(&TMainForm::RulesMenuItemClick));
    connect(ShowWelcomeMessageMenuItem, &QAction::triggered, this,
            Handler(&TMainForm::ShowWelcomeMessageMenuItemClick));
    connect(GetColdTurkeyMenuItem, &QAction::triggered, this,
            Handler(&TMainForm::GetColdTurkeyMenuItemClick));
    connect(PavlokApiDocMenuItem, &QAction::triggered, this, Handler(&TMainForm::PavlokApiDocMenuItemClick));
    connect(PiShockApiDocMenuItem, &QAction::triggered, this,
            Handler(&TMainForm::PiShockApiDocMenuItemClick));
    connect(OpenShockApiDocMenuItem, &QAction::triggered, this,
            Handler(&TMainForm::OpenShockApiDocMenuItemClick));
    connect(VisitMyWebsiteMenuItem, &QAction::triggered, this,
            Handler(&TMainForm::VisitMyWebsiteMenuItemClick));
    connect(AboutMenuItem, &QAction::triggered, this, Handler(&TMainForm::AboutMenuItemClick));
}

void TMainForm::FormCreate() {
    BaseCaption = windowTitle() + " " + PROJECT_VERSION;
    setWindowTitle(BaseCaption);
    for (std::string_view Name : StimulusTypeNames)
        StimulusTypeComboBox->addItem(QString::fromUtf8(Name.data(), static_cast<qsizetype>(Name.size())));
    StimulusTypeComboBox->setCurrentIndex(0);
}

void TMainForm::ShowStartUpError(const std::string& Message) {
    // Queued like the welcome: the box belongs over the window, once it is on screen.
    QMetaObject::invokeMethod(
        this, [Message] { TNudgekitApplication::ShowException(Message); }, Qt::QueuedConnection);
}

void TMainForm::FormDestroy() {
    // Nothing from another thread, and no deferred call, may reach the window from here on.
    HandOver->Detach();
    QCoreApplication::removePostedEvents(this);
    StopWatching();
    // A test stimulus that hangs is given up; its worker is joined.
    TestStimuli->Stop();
    // Into the document only: the settings store writes it to its file when it goes, after the window.
    WriteChoices();
}

bool TMainForm::event(QEvent* Event) {
    const bool Handled = QMainWindow::event(Event);
    // Handing the icon's six sizes to the window system takes longer than a frame; nothing in the first
    // frame needs it, so it follows right after.
    if (Event->type() == QEvent::Paint && !IconsSet)
        QTimer::singleShot(0, this, [this] { SetIcons(); });
    return Handled;
}

void TMainForm::SetIcons() {
    if (IconsSet)
        return;
    IconsSet = true;
    const QIcon Icon = ApplicationIcon();
    setWindowIcon(Icon);
    // Dialogs take the application's.
    QApplication::setWindowIcon(Icon);
}

void TMainForm::changeEvent(QEvent* Event) {
    QMainWindow::changeEvent(Event);
    if (Event->type() == QEvent::WindowStateChange && isMinimized())
        TNudgekitApplication::RunEventHandler([this] { ApplicationPropertiesMinimize(); });
}

void TMainForm::RefreshShockers() {
    std::string SelectedId;
    if (const int Selected = ShockerComboBox->currentIndex();
        Selected >= 0 && Selected < ShockerList->Count())
        SelectedId = (*ShockerList)[Selected].Id;
    ShockerComboBox->clear();
    ShockerList->LoadFromFile();
    for (const auto& Shocker : *ShockerList)
        ShockerComboBox->addItem(ToQString(Shocker->Name));
    int Index = ShockerList->IndexOfId(SelectedId);
    if (Index < 0 && ShockerList->Count() > 0)
        Index = 0;
    ShockerComboBox->setCurrentIndex(Index);
}

std::shared_ptr<IStimulusDevice> TMainForm::CreateSelectedDevice(TDeviceStateHandler StateHandler) {
    const int Selected = ShockerComboBox->currentIndex();
    if (Selected < 0)
        throw std::runtime_error("No shocker selected. Add one with \"Configure shockers\".");
    return (*ShockerList)[Selected].CreateDevice(Logger(), Endpoints, std::move(StateHandler));
}

void TMainForm::Trigger(std::shared_ptr<IStimulusDevice> Device) {
    const int Selected = ShockerComboBox->currentIndex();
    const std::int32_t Chosen = IntensitySpinEdit->value();
    // Never limited: the test stimulus meets the shocker's maximum only.
    const TIntensity Held = TStimulusPolicy::TestStimulus(
        Chosen, Selected >= 0 && Selected < ShockerList->Count() ? ShockerMaximum((*ShockerList)[Selected])
                                                                 : std::nullopt);
    const auto Stimulus = static_cast<TStimulusType>(StimulusTypeComboBox->currentIndex());
    Log(StimulusLine(Stimulus, Held));
    TestStimuli->Send(std::move(Device), Stimulus, Held.Intensity,
                      [Log = Logger()](std::exception_ptr Failure) {
                          if (!Failure)
                              return;
                          try {
                              std::rethrow_exception(Failure);
                          } catch (const std::exception& Error) {
                              Log(Error.what());
                          } catch (...) {
                              Log(UnexpectedStimulusFailure);
                          }
                      });
}

void TMainForm::Log(const std::string& Message) {
    Logger()(Message);
}

TConnectionProblemHandler TMainForm::Logger() {
    // Window is used only by the hand-over's actions, which run on the GUI thread while the window exists.
    return [HandOver = HandOver, Window = this](const std::string& Message) {
        // Stamped here, in the caller's thread, not when the line reaches the memo.
        HandOver->Post([Window, Line = FormatLogLine(std::chrono::system_clock::now(), Message)] {
            Window->AppendLogLine(Line);
        });
    };
}

void TMainForm::AppendLogLine(const std::string& Line) {
    LogMemo->appendPlainText(ToQString(Line));
    LogMemo->moveCursor(QTextCursor::End);
    LogMemo->ensureCursorVisible();
}

void TMainForm::OpenWebPage(const std::string& Address) {
    if (!QDesktopServices::openUrl(QUrl(ToQString(Address))))
        throw std::runtime_error("Couldn't open your web browser. Go to " + Address + " instead.");
}

void TMainForm::SendButtonClick() {
    SaveChoices();
    try {
        Trigger(CreateSelectedDevice());
    } catch (const std::exception& Error) {
        Log(Error.what());
    } catch (...) {
        Log("The test stimulus failed for a reason the program did not expect.");
    }
}

void TMainForm::BuyPavlokMenuItemClick() {
    OpenWebPage(BuyPavlokAddress);
}
void TMainForm::BuyPiShockMenuItemClick() {
    OpenWebPage(BuyPiShockAddress);
}
void TMainForm::BuyOpenShockMenuItemClick() {
    OpenWebPage(BuyOpenShockAddress);
}
void TMainForm::GetColdTurkeyMenuItemClick() {
    OpenWebPage(ColdTurkeyAddress);
}
void TMainForm::PavlokApiDocMenuItemClick() {
    OpenWebPage(PavlokApiDocAddress);
}
void TMainForm::PiShockApiDocMenuItemClick() {
    OpenWebPage(PiShockApiDocAddress);
}
void TMainForm::OpenShockApiDocMenuItemClick() {
    OpenWebPage(OpenShockApiDocAddress);
}
void TMainForm::VisitMyWebsiteMenuItemClick() {
    OpenWebPage(MyWebsiteAddress);
}
void TMainForm::AboutMenuItemClick() {
    TAboutForm AboutForm(this);
    AboutForm.exec();
}

// ---- Shockers, settings, the welcome and the remembered choices -------------------------------------

void TMainForm::ConfigureShockersButtonClick() {
    try {
        TConfigureShockersForm ConfigureShockersForm(this, Endpoints);
        ConfigureShockersForm.LoadShockers();
        // The dialog returns Accepted only after it wrote the file, which is the only channel between its
        // working list and ours.
        if (ConfigureShockersForm.exec() == QDialog::Accepted)
            RefreshShockers();
    } catch (const std::exception& Error) {
        TNudgekitApplication::ShowException(Error.what());
    }
}

void TMainForm::QueueFirstRunWelcome() {
    // Queued to the window, not called: it must wait until the event loop runs and the window is on
    // screen, and the tear-down drops it when the window goes first.
    QMetaObject::invokeMethod(this, &TMainForm::ShowFirstRunWelcome, Qt::QueuedConnection);
}

void TMainForm::ShowWelcomeDialog() {
    ShowWelcomeMessage(this);
}

void TMainForm::ShowFirstRunWelcome() {
    ShowWelcomeDialog();
    // Only now: a program ended while the welcome is open shows it again at the next start.
    AppSettings->SetShowWelcomeMessage(false);
    try {
        AppSettings->Save();
    } catch (const std::exception& Error) {
        TNudgekitApplication::ShowException(Error.what());
    }
}

void TMainForm::ShowWelcomeMessageMenuItemClick() {
    ShowWelcomeDialog();
}

void TMainForm::RestoreChoices() {
    const TMainWindowChoices Stored = TMainWindowChoices::ReadFrom(*AppSettings);
    // A shocker that is gone leaves the first one selected, as RefreshShockers does.
    if (const int Index = ShockerList->IndexOfId(Stored.ShockerId); Index >= 0)
        ShockerComboBox->setCurrentIndex(Index);
    StimulusTypeComboBox->setCurrentIndex(Stored.StimulusType);
    IntensitySpinEdit->setValue(Stored.Intensity);
    TitleSearchTextEdit->setText(QString::fromStdString(Stored.TitleSearchText));
    // What the window shows now is what the file stands for: a start that changes nothing writes nothing.
    WrittenChoices = CurrentChoices();
}

void TMainForm::StartWatchingAtStart() {
    if (!ReadStartWatchingOption(*AppSettings))
        return;
    try {
        StartWatching();
    } catch (const ELimitsUnusable& Error) {
        // Limits that cannot be used are never taken as off, and the user must learn of it even when the
        // window starts in the notification area.
        Log(std::string("Watching did not start. ") + Error.what());
        ShowStartUpError(Error.what());
    } catch (const std::exception& Error) {
        Log(std::string("Watching did not start. ") + Error.what());
    } catch (...) {
        Log("Watching did not start, for a reason the program did not expect.");
    }
}

TMainWindowChoices TMainForm::CurrentChoices() const {
    TMainWindowChoices Choices;
    if (const int Selected = ShockerComboBox->currentIndex();
        Selected >= 0 && Selected < ShockerList->Count())
        Choices.ShockerId = (*ShockerList)[Selected].Id;
    Choices.StimulusType = static_cast<TStimulusType>(StimulusTypeComboBox->currentIndex());
    Choices.Intensity = IntensitySpinEdit->value();
    Choices.TitleSearchText = TitleSearchTextEdit->text().toStdString();
    return Choices;
}

bool TMainForm::WriteChoices() {
    const TMainWindowChoices Choices = CurrentChoices();
    if (Choices == WrittenChoices)
        return false;
    Choices.WriteTo(*AppSettings);
    WrittenChoices = Choices;
    return true;
}

void TMainForm::SaveChoices() {
    if (!WriteChoices())
        return;
    // Losing the choices is no reason to stop what the user asked for; the log tells why they were not kept.
    try {
        AppSettings->Save();
    } catch (const std::exception& Error) {
        Log(Error.what());
    }
}

// ---- Watch mode as the window shows it: the watch toggle, the engine's events, the notification-area icon
// and its menu, and the "Options" dialog with the limits --------------------------------------------------

void TMainForm::WatchButtonClick() {
    if (!Watching.Running()) {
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
    TWindowRule Rule;
    Rule.ShockerIndex = ShockerComboBox->currentIndex();
    Rule.Stimulus = static_cast<TStimulusType>(StimulusTypeComboBox->currentIndex());
    Rule.Intensity = IntensitySpinEdit->value();
    Rule.TitleSearchText = TrimmedSearchText(TitleSearchTextEdit->text());
    // The engine and its devices report from their own threads; a new bridge for each run of watching
    // carries that to this window, and drops what comes once the run is over.
    auto NewBridge = std::make_unique<TEngineBridge>(this);
    connect(NewBridge.get(), &TEngineBridge::EventArrived, this, [this](const TEngineEvent& Event, auto At) {
        TNudgekitApplication::RunEventHandler([&] { EngineEvent(Event, At); });
    });
    // The desktop may need a step of the user's before every window can be seen: the status bar offers it.
    Watching.Start(Rule, NewBridge->Subscriber(), [this, HandOver = HandOver](const std::string& Action) {
        HandOver->Post([this, Action = QString::fromStdString(Action)] { OfferDesktopSetUp(Action); });
    });
    Bridge = NewBridge.release();
    CreateTrayIcon();
    FollowSchedules();
    ShowDeviceState("No stimulus sent yet");
    WatchButton->setText("Stop watching");
    SetChoiceControlsEnabled(false);
}

void TMainForm::StopWatching() {
    if (!Watching.Running())
        return;
    // Joins every thread of watching: the stimuli under way are given up.
    Watching.Stop();
    if (RulesStatusLabel)
        RulesStatusLabel->StopFollowing();
    if (DesktopSetUpButton)
        DesktopSetUpButton->Withdraw();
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
        if (Watching.Running() && Event.State)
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
        if (Watching.Running()) {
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
        TrayIcon->SetStateLine(Watching.Running() ? TrayStateLine(Text) : QString());
}

void TMainForm::SessionPauseChanged(std::optional<std::chrono::system_clock::time_point> End) {
    setWindowTitle(End ? BaseCaption + " - paused until " + QString::fromStdString(FormatClockTime(*End))
                       : BaseCaption);
    if (End || RulesStatusLabel)
        StatusLabel()->ShowPause(End);
    if (TrayIcon)
        TrayIcon->ShowPaused(End.has_value());
}

void TMainForm::SessionSendsChanged(const std::vector<std::int64_t>& Sends,
                                    std::optional<std::int64_t> LastSend) {
    Watching.SendsCounted(Sends, LastSend);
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
    if (!Watching.Running() || !QSystemTrayIcon::isSystemTrayAvailable())
        return;
    // Hiding from inside the state change confuses some window managers; do it right after.
    QTimer::singleShot(0, this, [this] {
        if (!Watching.Running() || !isMinimized())
            return;
        TrayIcon->Show();
        hide();
    });
}

void TMainForm::ShowAtStart(bool Minimized) {
    // The notification area's icon stands for watching, and without a notification area a hidden window
    // could not be brought back.
    if (Watching.Running() && QSystemTrayIcon::isSystemTrayAvailable()) {
        TrayIcon->Show();
        return;
    }
    if (Minimized)
        showMinimized();
    else
        show();
}

std::shared_ptr<IDesktopNotifier> TMainForm::TrayNotifier() {
    return std::make_shared<TTrayNotifier>(HandOver, [this](const QString& Text) {
        // Without a notification area there is no balloon: the log says it alone.
        if (!QSystemTrayIcon::isSystemTrayAvailable())
            return;
        CreateTrayIcon();
        TrayIcon->ShowMessage(Text);
    });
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
            [this] { TrayIcon->EnableStopWatching(Watching.Running()); });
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
    Watching.TogglePause();
}

void TMainForm::StopWatchingRequested() {
    if (Watching.Running())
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
    Watching.LimitsEdited(Edited, Shown);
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

// ---- The rules after the main window's: the "Rules" dialog and the schedules' status -------------------

void TMainForm::RulesMenuItemClick() {
    // The dialog shows the rules as the user left them, even those that could not be used, to be corrected;
    // it says which values cannot be used. The file may have been corrected (or spoiled) since it was read.
    AppSettings->ReadFileAgain();
    TWatchRulesToEdit Stored = ReadWatchRulesToEdit(*AppSettings);
    TWatchRuleList List(MainWindowWatchRule(CurrentChoices(), ReadMainWindowScheduleToEdit(*AppSettings)),
                        std::move(Stored.Rules));
    TRulesForm Form(std::move(List), RuleShockersOf(*ShockerList), this);
    Form.ShowSettingsProblems(Stored.Problems);
    Form.SetTestHandler([this](const TStoredWatchRule& Rule) { TestRule(Rule); });
    if (Form.exec() != QDialog::Accepted)
        return;
    const TWatchRuleList& Rules = Form.GetRules();
    // The window's choices first, so that new rule sections follow "[MainWindow]". A file that had no rules
    // and gets none keeps its bytes: nothing below changes a document that already says the same.
    WriteChoices();
    WriteMainWindowSchedule(*AppSettings, Rules.MainRule().Schedule);
    // Only what the user changed is written: a rule left alone keeps its bytes, and a value left alone its
    // text, even one that cannot be used, which then still stops watching rather than turning into its
    // default.
    WriteWatchRules(*AppSettings, Rules.EditedRules());
    AppSettings->Save();
    // Watching goes on with the rules it started with; the next start takes these.
    if (Watching.Running())
        Log("The rules changed: they apply the next time watching starts.");
}

void TMainForm::TestRule(const TStoredWatchRule& Rule) {
    const bool Several = Rule.ShockerIds.size() > 1;
    for (const std::string& Id : Rule.ShockerIds) {
        const int Index = ShockerList->IndexOfId(Id);
        if (Index < 0)
            continue; // the dialog lets no rule without its shockers be tested
        const TShocker* Shocker = &(*ShockerList)[Index];
        const std::string Prefix = Several ? Shocker->Name + ": " : std::string();
        try {
            // Never limited: the test stimulus meets the shocker's maximum only.
            const TIntensity Held = TStimulusPolicy::TestStimulus(Rule.Intensity, ShockerMaximum(*Shocker));
            Log(Prefix + StimulusLine(Rule.StimulusType, Held));
            TestStimuli->Send(Shocker->CreateDevice(Logger(), Endpoints), Rule.StimulusType, Held.Intensity,
                              [Log = Logger(), Prefix](std::exception_ptr Failure) {
                                  if (!Failure)
                                      return;
                                  try {
                                      std::rethrow_exception(Failure);
                                  } catch (const std::exception& Error) {
                                      Log(Prefix + Error.what());
                                  } catch (...) {
                                      Log(Prefix + UnexpectedStimulusFailure);
                                  }
                              });
        } catch (const std::exception& Error) {
            Log(Prefix + Error.what());
        }
    }
}

void TMainForm::FollowSchedules() {
    if (const std::shared_ptr<TRuleSchedules> Schedules = Watching.Schedules())
        StatusLabel()->Follow(Schedules);
}

TRulesStatusLabel* TMainForm::StatusLabel() {
    if (!RulesStatusLabel) {
        // Beside the device's state, sharing the bar's width with it rather than pushing it aside.
        RulesStatusLabel = new TRulesStatusLabel(this);
        statusBar()->addWidget(RulesStatusLabel, 2);
        connect(RulesStatusLabel, &TRulesStatusLabel::LineLogged, this,
                [this](const std::string& Line) { Log(Line); });
        connect(RulesStatusLabel, &TRulesStatusLabel::StatusChanged, this, [this] {
            if (TrayIcon)
                TrayIcon->SetStateLine(Watching.Running() ? TrayStateLine(DeviceStateText) : QString());
        });
    }
    return RulesStatusLabel;
}

QString TMainForm::TrayStateLine(const QString& DeviceState) const {
    const QString Rules = RulesStatusLabel ? RulesStatusLabel->Status() : QString();
    return Rules.isEmpty() ? DeviceState : DeviceState + "\n" + Rules;
}

// ---- The desktop's set-up step -----------------------------------------------------------------------

void TMainForm::OfferDesktopSetUp(const QString& Action) {
    // Told by a run of watching that has ended since.
    if (!Watching.Running())
        return;
    if (!DesktopSetUpButton) {
        DesktopSetUpButton = new TDesktopSetUpButton(this);
        statusBar()->addPermanentWidget(DesktopSetUpButton);
        connect(DesktopSetUpButton, &TDesktopSetUpButton::LineLogged, this,
                [this](const std::string& Line) { Log(Line); });
    }
    DesktopSetUpButton->Offer(Action);
}
