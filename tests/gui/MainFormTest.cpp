#include "gui/MainForm.h"
#include "app/NudgekitWindow.h"
#include "gui/Application.h"
#include "gui/MessageBoxes.h"
#include "support/FakeHttpsServer.h"
#include "support/OpenShockRequests.h"
#include "support/TempDataFolder.h"
#include "support/qt/DialogTestHelpers.h"

#include <QAction>
#include <QComboBox>
#include <QDateTime>
#include <QDesktopServices>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <boost/asio/ip/tcp.hpp>
#include <gmock/gmock.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using testing::ElementsAre;
using testing::ElementsAreArray;

namespace {

QStringList LogLines(const TMainForm& Window) {
    const QString Text = Find<QPlainTextEdit>(&Window, "LogMemo")->toPlainText();
    return Text.isEmpty() ? QStringList() : Text.split('\n');
}

// The messages of the log, each line checked for its "[yyyy-mm-dd hh:nn:ss] " stamp.
std::vector<std::string> LogMessages(const TMainForm& Window) {
    static const QRegularExpression Stamped(R"(^\[\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\] (.*)$)");
    std::vector<std::string> Messages;
    for (const QString& Line : LogLines(Window)) {
        const QRegularExpressionMatch Match = Stamped.match(Line);
        EXPECT_TRUE(Match.hasMatch()) << Line.toStdString();
        Messages.push_back(Match.captured(1).toStdString());
    }
    return Messages;
}

bool WaitForLogLines(const TMainForm& Window, qsizetype Count) {
    return QTest::qWaitFor([&] { return LogLines(Window).size() >= Count; }, 10000);
}

// Records the operations called on it; fails them with FailWith when set, and holds each call until
// released when HoldCalls is set.
class TFakeDevice : public IStimulusDevice {
public:
    explicit TFakeDevice(std::string FailWith = {}, bool HoldCalls = false)
        : FailWith(std::move(FailWith)), Held(HoldCalls) {}

    void Zap(std::int32_t Intensity) override { Call("Zap", Intensity); }
    void Beep(std::int32_t Intensity) override { Call("Beep", Intensity); }
    void Vibrate(std::int32_t Intensity) override { Call("Vibrate", Intensity); }
    // As the network devices do when the program ends: the call under way returns.
    void Abandon() noexcept override { Release(); }

    void Release() {
        std::lock_guard Guard(Lock);
        Held = false;
        Changed.notify_all();
    }
    std::vector<std::string> Calls() {
        std::lock_guard Guard(Lock);
        return CallLog;
    }

private:
    const std::string FailWith;
    std::mutex Lock;
    std::condition_variable Changed;
    bool Held;
    std::vector<std::string> CallLog;

    void Call(const std::string& Operation, std::int32_t Intensity) {
        std::unique_lock Guard(Lock);
        CallLog.push_back(Operation + " " + std::to_string(Intensity));
        Changed.wait(Guard, [this] { return !Held; });
        if (!FailWith.empty())
            throw EStimulusDeviceError(FailWith);
    }
};

std::string PavlokSection(const std::string& Id, const std::string& Name) {
    return "[" + Id + "]\r\nType=Pavlok\r\nName=" + Name + "\r\nApiToken=token-" + Id + "\r\n";
}

std::string ShockerFile(std::initializer_list<std::pair<const char*, const char*>> Shockers) {
    std::string File;
    for (const auto& [Id, Name] : Shockers)
        File += (File.empty() ? "" : "\r\n") + PavlokSection(Id, Name);
    return File;
}

// Stands in for the browser through Qt's own hook for opening addresses.
class TUrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> Opened;
public slots:
    void Open(const QUrl& Url) { Opened << Url; }
};

// A data folder of a user who has seen the welcome message, so no box waits for an answer.
class TWelcomedDataFolder : public TTempDataFolder {
public:
    TWelcomedDataFolder() { WriteDataFile("settings.dat", "[General]\r\nShowWelcomeMessage=0\r\n"); }
};

class MainFormTest : public testing::Test {
protected:
    TWelcomedDataFolder DataFolder;
};

TEST_F(MainFormTest, StartsWithTheDesignedCaptionsAndValues) {
    TNudgekitWindow Window;
    EXPECT_EQ(Window.objectName(), "MainForm");
    EXPECT_EQ(Window.windowTitle(), QString("Nudgekit ") + PROJECT_VERSION);

    const std::pair<const char*, const char*> GroupCaptions[] = {
        {"ShockerGroupBox", " Shocker "},
        {"StimulusGroupBox", " Stimulus type and intensity (%) "},
        {"TitleSearchTextGroupBox", " Text to find in window titles "},
        {"LogGroupBox", " Log "},
    };
    for (const auto& [Name, Caption] : GroupCaptions)
        EXPECT_EQ(Find<QGroupBox>(&Window, Name)->title(), Caption) << Name;

    const std::pair<const char*, const char*> ButtonCaptions[] = {
        {"ConfigureShockersButton", "Configure shockers"},
        {"SendButton", "Send test stimulus"},
        {"WatchButton", "Start watching"},
    };
    for (const auto& [Name, Caption] : ButtonCaptions)
        EXPECT_EQ(Find<QPushButton>(&Window, Name)->text(), Caption) << Name;
    EXPECT_TRUE(Find<QPushButton>(&Window, "WatchButton")->font().bold());
    EXPECT_FALSE(Find<QPushButton>(&Window, "SendButton")->font().bold());

    auto* ShockerComboBox = Find<QComboBox>(&Window, "ShockerComboBox");
    EXPECT_FALSE(ShockerComboBox->isEditable());
    EXPECT_EQ(ShockerComboBox->count(), 0);
    auto* StimulusTypeComboBox = Find<QComboBox>(&Window, "StimulusTypeComboBox");
    EXPECT_FALSE(StimulusTypeComboBox->isEditable());
    QStringList StimulusTypes;
    for (int I = 0; I < StimulusTypeComboBox->count(); ++I)
        StimulusTypes << StimulusTypeComboBox->itemText(I);
    EXPECT_EQ(StimulusTypes, QStringList({"Vibrate", "Zap", "Beep"}));
    EXPECT_EQ(StimulusTypeComboBox->currentIndex(), 0);

    auto* IntensitySpinEdit = Find<QSpinBox>(&Window, "IntensitySpinEdit");
    EXPECT_EQ(IntensitySpinEdit->minimum(), 1);
    EXPECT_EQ(IntensitySpinEdit->maximum(), 100);
    EXPECT_EQ(IntensitySpinEdit->value(), 70);
    EXPECT_EQ(Find<QLineEdit>(&Window, "TitleSearchTextEdit")->text(), "Blocked by Cold Turkey");

    auto* LogMemo = Find<QPlainTextEdit>(&Window, "LogMemo");
    EXPECT_TRUE(LogMemo->isReadOnly());
    EXPECT_TRUE(LogMemo->toPlainText().isEmpty());
    EXPECT_EQ(LogMemo->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);

    // The notification-area icon is made when watching starts: asking for a notification area would
    // hold up the first frame.
    EXPECT_EQ(Window.findChild<QSystemTrayIcon*>("TrayIcon"), nullptr);
    // The icon follows the first frame.
    Window.show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !Window.windowIcon().isNull(); }, 5000));
    EXPECT_FALSE(QApplication::windowIcon().isNull());
}

TEST_F(MainFormTest, MenusHoldTheirItemsInOrder) {
    TNudgekitWindow Window;
    auto* MainMenu = Find<QMenuBar>(&Window, "MainMenu");
    ASSERT_EQ(Window.menuBar(), MainMenu);

    auto Describe = [](const QList<QAction*>& Actions) {
        std::vector<std::string> Items;
        for (const QAction* Action : Actions)
            Items.push_back(
                (Action->menu<QMenu*>() ? Action->menu<QMenu*>() : static_cast<const QObject*>(Action))
                    ->objectName()
                    .toStdString() +
                " " + (Action->isSeparator() ? "-" : Action->text().toStdString()));
        return Items;
    };
    EXPECT_THAT(Describe(MainMenu->actions()), ElementsAre("BuyShockersMenuItem Buy shockers",
                                                           "SettingsMenuItem Settings", "HelpMenuItem Help"));
    EXPECT_THAT(Describe(Find<QMenu>(&Window, "SettingsMenuItem")->actions()),
                ElementsAre("OptionsMenuItem Options...", "RulesMenuItem Rules..."));
    EXPECT_THAT(Describe(Find<QMenu>(&Window, "BuyShockersMenuItem")->actions()),
                ElementsAre("BuyPavlokMenuItem Buy a Pavlok", "BuyPiShockMenuItem Buy a PiShock",
                            "BuyOpenShockMenuItem Buy an OpenShock"));
    EXPECT_THAT(Describe(Find<QMenu>(&Window, "HelpMenuItem")->actions()),
                ElementsAre("ShowWelcomeMessageMenuItem Show welcome message",
                            "GetColdTurkeyMenuItem Get Cold Turkey Blocker", "ApiDocsSeparatorMenuItem -",
                            "PavlokApiDocMenuItem Pavlok API documentation",
                            "PiShockApiDocMenuItem PiShock API documentation",
                            "OpenShockApiDocMenuItem OpenShock API documentation",
                            "WebsiteSeparatorMenuItem -", "VisitMyWebsiteMenuItem Visit my website",
                            "AboutSeparatorMenuItem -", "AboutMenuItem About Nudgekit"));
}

TEST_F(MainFormTest, HasAFixedLayoutWithNothingClipped) {
    TNudgekitWindow Window;
    Window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Window));
    const double Scale = Window.logicalDpiX() / 96.0;
    auto Scaled = [Scale](int Pixels) { return qRound(Pixels * Scale); };

    EXPECT_EQ(Window.centralWidget()->size(), QSize(Scaled(727), Scaled(309)));
    EXPECT_EQ(Window.minimumSize(), Window.maximumSize());
    EXPECT_FALSE(Window.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(Window.windowFlags() & Qt::WindowMinimizeButtonHint);

    auto* SettingsPanel = Find<QWidget>(&Window, "SettingsPanel");
    EXPECT_EQ(SettingsPanel->width(), Scaled(250));
    EXPECT_EQ(SettingsPanel->x(), Scaled(8));
    EXPECT_EQ(Find<QSpinBox>(&Window, "IntensitySpinEdit")->width(), Scaled(75));
    const QRect Log = Find<QGroupBox>(&Window, "LogGroupBox")->geometry();
    EXPECT_GE(Log.width(), Scaled(400));
    EXPECT_LE(Log.width(), Scaled(450));
    EXPECT_EQ(Window.centralWidget()->width() - Log.right() - 1, Scaled(8));

    // Every control lies whole inside its parent, and no two siblings overlap.
    for (const QWidget* Control : Window.centralWidget()->findChildren<QWidget*>()) {
        if (!Control->isVisible() || Control->isWindow() ||
            Control->parentWidget()->inherits("QAbstractSpinBox") ||
            Control->parentWidget()->inherits("QAbstractScrollArea") || Control->inherits("QScrollBar"))
            continue;
        EXPECT_TRUE(Control->parentWidget()->rect().contains(Control->geometry()))
            << Control->objectName().toStdString() << " in "
            << Control->parentWidget()->objectName().toStdString();
    }
    const QWidget* Stack[] = {
        Find<QWidget>(&Window, "ShockerGroupBox"), Find<QWidget>(&Window, "StimulusGroupBox"),
        Find<QWidget>(&Window, "TitleSearchTextGroupBox"), Find<QWidget>(&Window, "WatchButton")};
    for (size_t I = 1; I < std::size(Stack); ++I)
        EXPECT_GE(Stack[I]->y(), Stack[I - 1]->geometry().bottom() + 1 + Scaled(8))
            << Stack[I]->objectName().toStdString();
}

TEST_F(MainFormTest, TabOrderRunsTopToBottomWithTheLogLast) {
    TNudgekitWindow Window;
    const char* const Expected[] = {
        "ShockerComboBox", "ConfigureShockersButton", "StimulusTypeComboBox", "IntensitySpinEdit",
        "SendButton",      "TitleSearchTextEdit",     "WatchButton",          "LogMemo"};
    std::vector<std::string> Order;
    QWidget* First = Find<QWidget>(&Window, Expected[0]);
    QWidget* Widget = First;
    do {
        if (Widget->focusPolicy() & Qt::TabFocus && !Widget->objectName().isEmpty() &&
            !Widget->objectName().startsWith("qt_"))
            Order.push_back(Widget->objectName().toStdString());
        Widget = Widget->nextInFocusChain();
    } while (Widget != First);
    EXPECT_THAT(Order, ElementsAreArray(Expected));
}

TEST_F(MainFormTest, TestStimulusWithoutAShockerLogsWhy) {
    TNudgekitWindow Window;
    QTest::mouseClick(Find<QPushButton>(&Window, "SendButton"), Qt::LeftButton);
    EXPECT_THAT(LogMessages(Window),
                ElementsAre("No shocker selected. Add one with \"Configure shockers\"."));
}

TEST_F(MainFormTest, RefreshFollowsTheSelectedShockerById) {
    struct TCase {
        const char* Change;
        std::string NewFile;
        QStringList Names;
        int Selected;
    };
    const TCase Cases[] = {
        {"renamed",
         ShockerFile({{"a", "Arm"}, {"b", "Leg now"}, {"c", "Neck"}}),
         {"Arm", "Leg now", "Neck"},
         1},
        {"moved", ShockerFile({{"b", "Leg"}, {"c", "Neck"}, {"a", "Arm"}}), {"Leg", "Neck", "Arm"}, 0},
        {"moved behind one that took its name",
         ShockerFile({{"x", "Leg"}, {"a", "Arm"}, {"b", "Leg"}}),
         {"Leg", "Arm", "Leg"},
         2},
        {"removed", ShockerFile({{"c", "Neck"}, {"a", "Arm"}}), {"Neck", "Arm"}, 0},
        {"none left", "", {}, -1},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Change);
        DataFolder.WriteDataFile("shockers.dat", ShockerFile({{"a", "Arm"}, {"b", "Leg"}, {"c", "Neck"}}));
        // A fresh start each time: the window would otherwise select the shocker the last one kept.
        DataFolder.WriteDataFile("settings.dat", "[General]\r\nShowWelcomeMessage=0\r\n");
        TNudgekitWindow Window;
        auto* ShockerComboBox = Find<QComboBox>(&Window, "ShockerComboBox");
        ASSERT_EQ(ShockerComboBox->count(), 3);
        EXPECT_EQ(ShockerComboBox->currentIndex(), 0);
        ShockerComboBox->setCurrentIndex(1);

        DataFolder.WriteDataFile("shockers.dat", Case.NewFile);
        Window.RefreshShockers();
        QStringList Names;
        for (int I = 0; I < ShockerComboBox->count(); ++I)
            Names << ShockerComboBox->itemText(I);
        EXPECT_EQ(Names, Case.Names);
        EXPECT_EQ(ShockerComboBox->currentIndex(), Case.Selected);
    }
}

TEST_F(MainFormTest, TriggerLogsTheStimulusBeforeTheDeviceAnswers) {
    TNudgekitWindow Window;
    Find<QComboBox>(&Window, "StimulusTypeComboBox")->setCurrentIndex(1);
    auto Device = std::make_shared<TFakeDevice>("The shocker is out of reach.", true);
    std::weak_ptr<TFakeDevice> Watch = Device;

    Window.Trigger(std::move(Device));
    // Trigger returned while the device still holds the call: the line is already there.
    EXPECT_THAT(LogMessages(Window), ElementsAre("Triggered Zap at intensity 70"));

    ASSERT_TRUE(QTest::qWaitFor([&] { return !Watch.lock()->Calls().empty(); }, 10000));
    Watch.lock()->Release();
    ASSERT_TRUE(WaitForLogLines(Window, 2));
    EXPECT_THAT(LogMessages(Window),
                ElementsAre("Triggered Zap at intensity 70", "The shocker is out of reach."));
    // The worker let go of the device when its call returned.
    EXPECT_TRUE(QTest::qWaitFor([&] { return Watch.expired(); }, 10000));
}

TEST_F(MainFormTest, TriggerCallsTheChosenOperationAndLogsNothingMoreOnSuccess) {
    struct TCase {
        int TypeIndex;
        int Intensity;
        const char* Logged;
        const char* Called;
    };
    const TCase Cases[] = {
        {0, 70, "Triggered Vibrate at intensity 70", "Vibrate 70"},
        {1, 1, "Triggered Zap at intensity 1", "Zap 1"},
        {2, 100, "Triggered Beep at intensity 100", "Beep 100"},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Logged);
        TNudgekitWindow Window;
        Find<QComboBox>(&Window, "StimulusTypeComboBox")->setCurrentIndex(Case.TypeIndex);
        Find<QSpinBox>(&Window, "IntensitySpinEdit")->setValue(Case.Intensity);
        auto Device = std::make_shared<TFakeDevice>();
        std::weak_ptr<TFakeDevice> Watch = Device;
        Window.Trigger(Device);
        ASSERT_TRUE(QTest::qWaitFor([&] { return Watch.use_count() == 1; }, 10000))
            << "the worker never ended";
        QCoreApplication::processEvents();
        EXPECT_THAT(Device->Calls(), ElementsAre(Case.Called));
        EXPECT_THAT(LogMessages(Window), ElementsAre(Case.Logged));
    }
}

TEST_F(MainFormTest, TestStimulusGoesToTheSelectedShockersDevice) {
    // A Pavlok shocker whose service is a port nobody listens on: the stimulus is announced, then fails.
    boost::asio::io_context Io;
    boost::asio::ip::tcp::acceptor Probe(Io, {boost::asio::ip::make_address("127.0.0.1"), 0});
    TServiceEndpoints Endpoints;
    Endpoints.Pavlok = {"127.0.0.1", Probe.local_endpoint().port(), NUDGEKIT_TEST_CERTS_DIR "/ca.pem", {}};
    Probe.close();
    DataFolder.WriteDataFile("shockers.dat", ShockerFile({{"a", "Arm"}}));

    TNudgekitWindow Window(Endpoints);
    QTest::mouseClick(Find<QPushButton>(&Window, "SendButton"), Qt::LeftButton);
    ASSERT_TRUE(WaitForLogLines(Window, 2));
    const std::vector<std::string> Messages = LogMessages(Window);
    EXPECT_EQ(Messages[0], "Triggered Vibrate at intensity 70");
    EXPECT_FALSE(Messages[1].empty());
}

// What the OpenShock service answers, as the window's log tells it: one line after the stimulus.
TEST_F(MainFormTest, EachOpenShockErrorGivesItsOneLogLine) {
    const std::string Token = "Q7xv2LmN9pRt4sWy8zAb3cDe6fGh1iJk5lMn0oPq7rSt2uVw9xYz4aBc8dEf3gHi";
    const std::string ShockerId = "0b6a2f4e-3c1d-4e5f-8a9b-7c6d5e4f3a2b";
    const auto Problem = [](const std::string& Title, const std::string& Detail) {
        return R"({"type":"Some.Problem","title":")" + Title + R"(","detail":")" + Detail + R"("})";
    };
    const struct {
        int Status;
        const char* Reason;
        std::string Body;
        std::vector<std::pair<std::string, std::string>> Headers;
        const char* Line; // nullptr: nothing after the stimulus
    } Cases[] = {
        {200, "OK", R"({"message":"Successfully sent control messages","data":null})", {}, nullptr},
        {401,
         "Unauthorized",
         Problem("Unauthorized", "Token is invalid"),
         {},
         "The OpenShock API returned 401 Unauthorized: the API token is not valid; get a new token in the "
         "shocker's settings (Unauthorized: Token is invalid)"},
        {403,
         "Forbidden",
         Problem("You do not have the required permissions", ""),
         {},
         "The OpenShock API returned 403 Forbidden: the API token may not control this shocker: it needs the "
         "shockers.use permission, and it must not be paused (You do not have the required permissions)"},
        {404,
         "Not Found",
         Problem("Shocker not found", ""),
         {},
         "The OpenShock API returned 404 Not Found: OpenShock knows no shocker with this shocker id for this "
         "token; check the shocker id (Shocker not found)"},
        {412,
         "Precondition Failed",
         Problem("Shocker is paused", ""),
         {},
         "The OpenShock API returned 412 Precondition Failed: the shocker is paused in OpenShock; resume it "
         "there (Shocker is paused)"},
        {429,
         "Too Many Requests",
         Problem("Too Many Requests", ""),
         {{"Retry-After", "12"}},
         "The OpenShock API returned 429 Too Many Requests: too many requests; no stimulus is sent for the "
         "next 12 seconds (Too Many Requests)"},
        {500,
         "Internal Server Error",
         Problem("Internal Server Error", "Something broke\\r\\nbadly"),
         {},
         "The OpenShock API returned 500 Internal Server Error: Internal Server Error: Something broke  "
         "badly"},
    };
    TFakeHttpsServer OpenShock;
    TServiceEndpoints Endpoints;
    Endpoints.OpenShock = OpenShock.Endpoint();
    DataFolder.WriteDataFile("shockers.dat", "[o]\r\nType=OpenShock\r\nName=Neck\r\nToken=" + Token +
                                                 "\r\nShockerId=" + ShockerId + "\r\nServer=\r\n");
    const std::string Request = OpenShockControlRequest("localhost:" + std::to_string(OpenShock.Port()),
                                                        Token, ShockerId, "Vibrate", 70);
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Status);
        TNudgekitWindow Window(Endpoints);
        OpenShock.SetReply(
            {.Status = Case.Status, .Reason = Case.Reason, .Body = Case.Body, .Headers = Case.Headers});
        const std::size_t Before = OpenShock.Requests().size();
        QTest::mouseClick(Find<QPushButton>(&Window, "SendButton"), Qt::LeftButton);
        ASSERT_TRUE(OpenShock.WaitForRequests(Before + 1, std::chrono::seconds(10)));
        EXPECT_EQ(OpenShock.Requests().back(), Request);
        if (Case.Line) {
            ASSERT_TRUE(WaitForLogLines(Window, 2));
            EXPECT_THAT(LogMessages(Window), ElementsAre("Triggered Vibrate at intensity 70", Case.Line));
        } else {
            // Nothing more comes once the worker is done with the device.
            QTest::qWait(200);
            EXPECT_THAT(LogMessages(Window), ElementsAre("Triggered Vibrate at intensity 70"));
        }
    }
}

TEST_F(MainFormTest, LinesFromSeveralThreadsKeepEachThreadsOrder) {
    TNudgekitWindow Window;
    Window.Log("from the GUI thread");
    // On the GUI thread the line is in the memo when Log returns.
    EXPECT_EQ(LogLines(Window).size(), 1);

    constexpr int ThreadCount = 4;
    constexpr int LinesPerThread = 50;
    std::vector<std::thread> Threads;
    for (int T = 0; T < ThreadCount; ++T)
        Threads.emplace_back([&Window, T] {
            for (int L = 0; L < LinesPerThread; ++L)
                Window.Log("thread " + std::to_string(T) + " line " + std::to_string(L));
        });
    for (std::thread& Thread : Threads)
        Thread.join();
    ASSERT_TRUE(WaitForLogLines(Window, 1 + ThreadCount * LinesPerThread));

    std::vector<int> NextLine(ThreadCount, 0);
    const std::vector<std::string> Messages = LogMessages(Window);
    for (size_t I = 1; I < Messages.size(); ++I) {
        int T = -1, L = -1;
        ASSERT_EQ(std::sscanf(Messages[I].c_str(), "thread %d line %d", &T, &L), 2) << Messages[I];
        ASSERT_EQ(L, NextLine.at(T)) << "thread " << T;
        ++NextLine[T];
    }
}

TEST_F(MainFormTest, TheTimeStampIsTakenWhenLogIsCalled) {
    TNudgekitWindow Window;
    auto StampNow = [] { return QDateTime::currentDateTime().toString("[yyyy-MM-dd HH:mm:ss]"); };
    QString Before, After;
    std::thread Worker([&] {
        Before = StampNow();
        Window.Log("stamped in the worker");
        After = StampNow();
    });
    Worker.join();
    // Let the clock move on before the GUI thread appends the line (at most a second).
    ASSERT_TRUE(QTest::qWaitFor([&] { return StampNow() != After; }, 3000));
    ASSERT_TRUE(WaitForLogLines(Window, 1));
    const QString Stamp = LogLines(Window).at(0).left(21);
    EXPECT_TRUE(Stamp == Before || Stamp == After) << Stamp.toStdString();
}

TEST_F(MainFormTest, LinesForAWindowThatIsGoneAreDropped) {
    TConnectionProblemHandler Log;
    {
        TNudgekitWindow Window;
        Log = Window.Logger();
        std::thread([&] { Log("queued while the window still exists"); }).join();
    }
    std::thread([&] { Log("after the window is gone"); }).join();
    Log("on the GUI thread, after the window is gone");
    QCoreApplication::processEvents();
    // Nothing to see: getting here without touching freed memory is the point (run under ASan).
}

TEST_F(MainFormTest, MenuItemsOpenTheirWebPages) {
    const std::pair<const char*, const char*> Items[] = {
        {"BuyPavlokMenuItem", "https://pavlok.com/"},
        {"BuyPiShockMenuItem", "https://pishock.com/#/"},
        {"BuyOpenShockMenuItem", "https://openshock.org/"},
        {"GetColdTurkeyMenuItem", "https://getcoldturkey.com/"},
        {"PavlokApiDocMenuItem", "https://pavlok.readme.io/reference/intro/authentication"},
        {"PiShockApiDocMenuItem",
         "https://docs.pishock.com/pishock/api-documentation/websocket-api-documentation.html"},
        {"OpenShockApiDocMenuItem", "https://wiki.openshock.org/dev/"},
        {"VisitMyWebsiteMenuItem", PROJECT_HOMEPAGE_URL},
    };
    TNudgekitWindow Window;
    TUrlRecorder Browser;
    QDesktopServices::setUrlHandler("https", &Browser, "Open");
    for (const auto& [Name, Address] : Items) {
        Find<QAction>(&Window, Name)->trigger();
        ASSERT_FALSE(Browser.Opened.isEmpty()) << Name;
        EXPECT_EQ(Browser.Opened.takeLast(), QUrl(Address)) << Name;
    }
    QDesktopServices::unsetUrlHandler("https");
}

TEST_F(MainFormTest, AWebPageThatCannotBeOpenedEndsInTheErrorBox) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows hands every web address to the shell, which takes it even without a browser.";
#endif
    // The offscreen platform has no browser to offer: opening fails.
    TNudgekitWindow Window;
    TMessageBoxScript Boxes;
    QMetaObject::invokeMethod(Find<QAction>(&Window, "GetColdTurkeyMenuItem"), "trigger",
                              Qt::QueuedConnection);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Boxes.Shown.empty(); }, 10000));
    ASSERT_EQ(Boxes.Shown.size(), 1);
    EXPECT_EQ(Boxes.Shown[0].Kind, mbError);
    EXPECT_EQ(Boxes.Shown[0].Title, "main_form_test");
    EXPECT_EQ(Boxes.Shown[0].Text,
              "Couldn't open your web browser. Go to https://getcoldturkey.com/ instead.");
    EXPECT_TRUE(LogLines(Window).isEmpty());
}

TEST(MainFormExitTest, ClosingTheWindowWhileAWorkerIsBlockedEndsTheProgramWithStatusZero) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            TWelcomedDataFolder DataFolder;
            auto* Window = new TNudgekitWindow;
            Window->show();
            // Held forever: the worker is still blocked in the device when the program ends.
            Window->Trigger(std::make_shared<TFakeDevice>("", true));
            QTimer::singleShot(0, Window, &QWidget::close);
            const int ExitCode = QApplication::exec();
            delete Window;
            TNudgekitApplication::EndProcess(ExitCode);
        },
        testing::ExitedWithCode(0), "");
}

} // namespace

#include "MainFormTest.moc"
