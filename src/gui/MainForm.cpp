#include "gui/MainForm.h"

#include "devices/StimulusType.h"
#include "engine/Dispatcher.h"
#include "engine/EngineText.h"
#include "engine/WatchEngine.h"
#include "gui/Application.h"
#include "gui/ConfigureShockersForm.h"
#include "gui/EngineBridge.h"
#include "gui/GuiHandOver.h"
#include "gui/LogLine.h"
#include "gui/WebAddresses.h"
#include "gui/WelcomeDialog.h"
#include "settings/StartUpOptions.h"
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

} // namespace

TMainForm::TMainForm(TServiceEndpoints Endpoints, QWidget* Parent)
    : QMainWindow(Parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                              Qt::WindowCloseButtonHint),
      Endpoints(std::move(Endpoints)), HandOver(std::make_shared<TGuiHandOver>(this)),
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
    WebsiteSeparatorMenuItem = AddSeparator(HelpMenuItem, "WebsiteSeparatorMenuItem");
    VisitMyWebsiteMenuItem = AddItem(HelpMenuItem, "VisitMyWebsiteMenuItem", "Visit my website");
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
    connect(OptionsMenuItem, &QAction::triggered, this, Handler(&TMainForm::OptionsMenuItemClick));
    connect(RulesMenuItem, &QAction::triggered, this, Handler(&TMainForm::RulesMenuItemClick));
    connect(ShowWelcomeMessageMenuItem, &QAction::triggered, this,
            Handler(&TMainForm::ShowWelcomeMessageMenuItemClick));
    connect(GetColdTurkeyMenuItem, &QAction::triggered, this,
            Handler(&TMainForm::GetColdTurkeyMenuItemClick));
    connect(PavlokApiDocMenuItem, &QAction::triggered, this, Handler(&TMainForm::PavlokApiDocMenuItemClick));
    connect(PiShockApiDocMenuItem, &QAction::triggered, this,
            Handler(&TMainForm::PiShockApiDocMenuItemClick));
    connect(VisitMyWebsiteMenuItem, &QAction::triggered, this,
            Handler(&TMainForm::VisitMyWebsiteMenuItemClick));
}

void TMainForm::FormCreate() {
    BaseCaption = windowTitle() + " " + PROJECT_VERSION;
    setWindowTitle(BaseCaption);
    for (std::string_view Name : StimulusTypeNames)
        StimulusTypeComboBox->addItem(QString::fromUtf8(Name.data(), static_cast<qsizetype>(Name.size())));
    StimulusTypeComboBox->setCurrentIndex(0);
    CreateAppSettings();
    ShockerList = std::make_unique<TShockerList>();
    // A shocker list that cannot be read leaves the list empty; the window comes up all the same.
    try {
        RefreshShockers();
    } catch (const std::exception& Error) {
        ShowStartUpError(Error.what());
    }
    RestoreChoices();
    StartWatchingAtStart();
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
    JoinDesktopSetUp();
    StopWatching();
    // A test stimulus that hangs is given up; its worker is joined.
    TestStimuli->Stop();
    // Into the document only: the settings store writes it to its file as it goes, just below.
    WriteChoices();
    ShockerList.reset();
    AppSettings.reset();
    // The last send times reach the disk before the program ends.
    SettingsWriter.reset();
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
void TMainForm::GetColdTurkeyMenuItemClick() {
    OpenWebPage(ColdTurkeyAddress);
}
void TMainForm::PavlokApiDocMenuItemClick() {
    OpenWebPage(PavlokApiDocAddress);
}
void TMainForm::PiShockApiDocMenuItemClick() {
    OpenWebPage(PiShockApiDocAddress);
}
void TMainForm::VisitMyWebsiteMenuItemClick() {
    OpenWebPage(MyWebsiteAddress);
}

// ---- Shockers, settings, the welcome and the remembered choices -------------------------------------

void TMainForm::ConfigureShockersButtonClick() {
    try {
        TConfigureShockersForm ConfigureShockersForm(this);
        ConfigureShockersForm.LoadShockers();
        // The dialog returns Accepted only after it wrote the file, which is the only channel between its
        // working list and ours.
        if (ConfigureShockersForm.exec() == QDialog::Accepted)
            RefreshShockers();
    } catch (const std::exception& Error) {
        TNudgekitApplication::ShowException(Error.what());
    }
}

void TMainForm::CreateAppSettings() {
    AppSettings = std::make_unique<TSettings>();
    SettingsWriter = std::make_unique<TBackgroundFileWriter>(Logger());
    CountedSends = AppSettings->GuardRailSends();
    CountedLastSend = AppSettings->GuardRailLastSend();
    // A file that exists but cannot be read was written by an earlier start, so no welcome is due; the
    // user is told about the file instead.
    if (!AppSettings->ReadError().empty()) {
        ShowStartUpError(AppSettings->ReadError());
        return;
    }
    // Queued to the window, not called: it must wait until the event loop runs and the window is on
    // screen, and the tear-down drops it when the window goes first.
    if (AppSettings->ShowWelcomeMessage())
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
