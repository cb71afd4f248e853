// The path a new user walks, on the real X display with a window manager and a notification area: the
// program's main window in this process, its devices pointed at the fake Pavlok server and PiShock broker,
// and a browser played by another process whose window title the watcher sees change.
#include "ClosingChild.h"
#include "support/qt/DialogTestHelpers.h"
#include "support/qt/TrayIconClick.h"

#include "app/NudgekitWindow.h"
#include "gui/MainForm.h"
#include "gui/MessageBoxes.h"
#include "gui/ValueListEditor.h"
#include "support/FakeHttpsServer.h"
#include "support/FakePiShockBroker.h"
#include "support/TempDataFolder.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTimer>

#include <gmock/gmock.h>

#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace {

const std::string PavlokToken = "pk_e2e-T0ken";
const std::string BlockedTitle = "Example - Blocked by Cold Turkey - Browser";
const std::string PlainTitle = "Example - Browser";
const std::string BrokerNotice = "PiShock connection problem, reconnecting in the background: ";

std::string PavlokRequest(std::uint16_t Port, const std::string& Body) {
    return "POST /api/v5/stimulus/send HTTP/1.1\r\nHost: localhost:" + std::to_string(Port) +
           "\r\nAuthorization: Bearer " + PavlokToken +
           "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(Body.size()) +
           "\r\nConnection: close\r\n\r\n" + Body;
}

// The PUBLISH the broker must receive for the shocker the test adds (user 1001, client 42, shocker 7).
std::string Publish(const std::string& Mode, int Intensity) {
    return R"({ "Operation" : "PUBLISH", "PublishCommands" : [{ "Target" : "c42-ops", "Body" : { "id" : 7, )"
           R"("m" : ")" +
           Mode + R"(", "i" : )" + std::to_string(Intensity) +
           R"(, "d" : 1000, "r" : true, "l" : { "u" : 1001, "ty" : "api", "w" : false, )"
           R"("h" : false, "o" : "Nudgekit" } } }] })";
}

// The browser: a process of its own with one top-level window whose title it sets from its input.
class TBrowser {
public:
    // Starts it with Title and waits until its window is listed as a top-level window. Started before
    // anything in this process opens a socket: a child inherits every descriptor that is not marked
    // close-on-exec (Asio's are not), and a fake service's listening socket kept open in the browser
    // would keep its port taken after the service stopped.
    explicit TBrowser(const std::string& Title) {
        Process.start(NUDGEKIT_E2E_BROWSER, {QString::fromStdString(Title)});
        Started = Process.waitForStarted(10000)
                      ? Answered("ready")
                      : testing::AssertionFailure() << "the browser process did not start";
    }

    testing::AssertionResult Started = testing::AssertionSuccess();

    // Returns once the X server has the new title.
    testing::AssertionResult SetTitle(const std::string& Title) {
        Process.write(QByteArray::fromStdString(Title + "\n"));
        return Answered("ok");
    }

    ~TBrowser() {
        if (Process.state() == QProcess::NotRunning)
            return;
        Process.closeWriteChannel();
        if (!Process.waitForFinished(5000))
            Process.kill();
    }

private:
    testing::AssertionResult Answered(const QByteArray& Expected) {
        QElapsedTimer Waited;
        Waited.start();
        while (!Process.canReadLine() && Waited.elapsed() < 10000)
            Process.waitForReadyRead(200);
        const QByteArray Line = Process.readLine().trimmed();
        if (Line == Expected)
            return testing::AssertionSuccess();
        return testing::AssertionFailure()
               << "the browser process answered \"" << Line.toStdString() << "\" instead of \""
               << Expected.toStdString()
               << "\"; its errors: " << Process.readAllStandardError().toStdString();
    }

    QProcess Process;
};

class EndToEndTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Browser.Started);
        Endpoints.Pavlok = Pavlok.Endpoint();
        Endpoints.PiShock = Broker.Endpoint();
    }

    void TearDown() override {
        // The window goes while the fakes still listen: its devices may still be talking to them.
        Window.reset();
    }

    template <typename T> T* Control(const char* Name) const { return Find<T>(Window.get(), Name); }

    // The messages of the log, without their time stamps.
    std::vector<std::string> LogMessages() const {
        std::vector<std::string> Messages;
        const QString Log = Control<QPlainTextEdit>("LogMemo")->toPlainText();
        if (!Log.isEmpty())
            for (const QString& Line : Log.split('\n'))
                Messages.push_back(Line.mid(Line.indexOf("] ") + 2).toStdString());
        return Messages;
    }

    std::size_t LogCount(const std::string& Prefix) const {
        std::size_t Count = 0;
        for (const std::string& Message : LogMessages())
            Count += Message.rfind(Prefix, 0) == 0;
        return Count;
    }

    // Every message the broker received apart from the keep-alive PINGs.
    std::vector<std::string> Publishes() const {
        std::vector<std::string> Texts;
        for (const TBrokerMessage& Message : Broker.Messages())
            if (!IsPing(Message.Text))
                Texts.push_back(Message.Text);
        return Texts;
    }

    // Waits, running the event loop, until the broker has Count publishes, then a little longer so that an
    // extra one would show.
    std::vector<std::string> PublishesAfterWaitingFor(std::size_t Count) {
        (void)QTest::qWaitFor([&] { return Publishes().size() >= Count; }, 15000);
        QTest::qWait(400);
        return Publishes();
    }

    void Choose(const QString& Shocker, int StimulusType, int Intensity) {
        auto* Shockers = Control<QComboBox>("ShockerComboBox");
        Shockers->setCurrentIndex(Shockers->findText(Shocker));
        ASSERT_EQ(Shockers->currentText(), Shocker);
        Control<QComboBox>("StimulusTypeComboBox")->setCurrentIndex(StimulusType);
        Control<QSpinBox>("IntensitySpinEdit")->setValue(Intensity);
    }

    // Everything the log and the broker have seen, for failure messages.
    std::string Seen() const {
        std::string Text = "\nthe log:";
        for (const std::string& Message : LogMessages())
            Text += "\n  " + Message;
        Text += "\nthe broker received:";
        for (const TBrokerMessage& Message : Broker.Messages())
            Text += "\n  " + Message.Text;
        return Text;
    }

    // The browser leaves the page and shows the block page again until the watcher has reported Count
    // matches in all. The watcher reads a title when it hears of its change, so the page left must stay a
    // moment to be seen; and a watcher that has just started cannot be asked when it listens. Each wait is
    // long enough that a report is not missed and then asked for twice.
    void ShowBlockPageUntilTriggered(std::size_t Count) {
        const auto Triggered = [&] { return LogCount("Triggered Zap") >= Count; };
        for (int Attempt = 0; Attempt < 5 && !Triggered(); ++Attempt) {
            ASSERT_TRUE(Browser.SetTitle(PlainTitle));
            QTest::qWait(250);
            ASSERT_TRUE(Browser.SetTitle(BlockedTitle));
            (void)QTest::qWaitFor(Triggered, 2500);
        }
        ASSERT_EQ(LogCount("Triggered Zap"), Count)
            << "the browser showing the block page was not matched" << Seen();
    }

    void Click(const char* Button) { QTest::mouseClick(Control<QPushButton>(Button), Qt::LeftButton); }

    void FirstStartWelcomesAfterTheWindow();
    void ConfigureAddsBothShockers();
    void TestStimuliReachBothServices();
    void WatchingSendsOnePublishPerNewMatch();
    void MinimizingHidesToTheTrayUntilClicked();
    void ABrokerOutageIsReportedOnceAndOutlived();
    void ClosingEndsAtOnceDespiteAHangingStimulus();

    TBrowser Browser{PlainTitle};
    TTempDataFolder Data;
    TFakeHttpsServer Pavlok;
    TFakePiShockBroker Broker;
    TServiceEndpoints Endpoints;
    TMessageBoxScript Boxes;
    std::unique_ptr<TMainForm> Window;
};

void EndToEndTest::FirstStartWelcomesAfterTheWindow() {
    ASSERT_FALSE(std::filesystem::exists(Data.DataFolder()));
    bool WindowShownFirst = false;
    Boxes.OnShow = [&](const TShownMessageBox&) { WindowShownFirst = Window && Window->isVisible(); };
    Window = std::make_unique<TNudgekitWindow>(Endpoints);
    Window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()))
        << "the main window never appeared on the display";
    const bool Welcomed = QTest::qWaitFor([&] { return !Boxes.Shown.empty(); }, 5000);
    Boxes.OnShow = nullptr;
    ASSERT_TRUE(Welcomed) << "no welcome box on the first start";
    ASSERT_EQ(Boxes.Shown.size(), 1u);
    EXPECT_EQ(Boxes.Shown[0].Kind, mbInformation);
    EXPECT_EQ(Boxes.Shown[0].Title, "Welcome to Nudgekit");
    EXPECT_TRUE(WindowShownFirst) << "the welcome box came before the main window";
    EXPECT_EQ(Data.ReadDataFile("settings.dat"), "[General]\r\nShowWelcomeMessage=0\r\n")
        << "answering the welcome did not save that it was shown";
    Boxes.Shown.clear();
}

void EndToEndTest::ConfigureAddsBothShockers() {
    const auto AddShocker = [](QDialog& Dialog, int ModelIndex, const QString& Name) {
        WhenModalShows([ModelIndex, Name](QDialog& AddForm) {
            Find<QComboBox>(&AddForm, "DeviceModelComboBox")->setCurrentIndex(ModelIndex);
            QTest::keyClicks(Find<QLineEdit>(&AddForm, "NameEdit"), Name);
            QTest::mouseClick(Find<QPushButton>(&AddForm, "OKButton"), Qt::LeftButton);
        });
        QTest::mouseClick(Find<QPushButton>(&Dialog, "AddButton"), Qt::LeftButton);
    };
    const auto Type = [](QDialog& Dialog, const QString& Label, const QString& Text) {
        QLineEdit* Editor =
            OpenValueEditor(*Find<TValueListEditor>(&Dialog, "SettingsValueListEditor"), Label);
        Editor->selectAll();
        QTest::keyClick(Editor, Qt::Key_Delete);
        QTest::keyClicks(Editor, Text);
    };
    WhenModalShows([&](QDialog& Dialog) {
        try {
            AddShocker(Dialog, 0, "Wrist");
            Type(Dialog, "API token", QString::fromStdString(PavlokToken));
            AddShocker(Dialog, 1, "Collar");
            Type(Dialog, "Username", "ann");
            Type(Dialog, "API key", "0a1b-key");
            Type(Dialog, "User ID", "1001");
            Type(Dialog, "Client ID", "42");
            Type(Dialog, "Shocker ID", "7");
        } catch (const std::exception& Error) {
            ADD_FAILURE() << "the configure dialog could not be filled in: " << Error.what();
        }
        Dialog.close();
        if (Dialog.isVisible()) {
            ADD_FAILURE() << "the configure dialog refused to close";
            Dialog.done(QDialog::Rejected);
        }
    });
    // Should filling in a dialog go wrong, the dialogs must not wait for a user until the test times out.
    QTimer Watchdog;
    Watchdog.setSingleShot(true);
    QObject::connect(&Watchdog, &QTimer::timeout, [] {
        ADD_FAILURE() << "a dialog was still open after 30 s";
        for (int Open = 0; Open < 3; ++Open)
            if (auto* Dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                Dialog->done(QDialog::Rejected);
    });
    Watchdog.start(30000);
    Click("ConfigureShockersButton");
    Watchdog.stop();

    for (const TShownMessageBox& Box : Boxes.Shown)
        ADD_FAILURE() << "a message box showed while configuring: " << Box.Text.toStdString();
    auto* Shockers = Control<QComboBox>("ShockerComboBox");
    QStringList Offered;
    for (int Index = 0; Index < Shockers->count(); ++Index)
        Offered << Shockers->itemText(Index);
    ASSERT_EQ(Offered, QStringList({"Wrist", "Collar"}))
        << "the main window does not offer both new shockers";
    const std::string Id = R"(\[\{[0-9A-F-]{36}\}\]\r\n)";
    const std::regex Expected(Id + "Type=Pavlok\r\nName=Wrist\r\nApiToken=" + PavlokToken + "\r\n\r\n" + Id +
                              "Type=PiShock\r\nName=Collar\r\nUsername=ann\r\nApiKey=0a1b-key\r\n"
                              "UserId=1001\r\nClientId=42\r\nShockerId=7\r\n");
    EXPECT_TRUE(std::regex_match(Data.ReadDataFile("shockers.dat"), Expected))
        << Data.ReadDataFile("shockers.dat");
}

void EndToEndTest::TestStimuliReachBothServices() {
    ASSERT_NO_FATAL_FAILURE(Choose("Wrist", 2, 35));
    Click("SendButton");
    ASSERT_TRUE(Pavlok.WaitForRequests(1, 15s)) << "the Pavlok test stimulus never reached the server";
    EXPECT_EQ(Pavlok.Requests(),
              std::vector{PavlokRequest(
                  Pavlok.Port(), R"({ "stimulus" : { "stimulusType" : "beep", "stimulusValue" : 35 } })")});

    ASSERT_NO_FATAL_FAILURE(Choose("Collar", 0, 55));
    Click("SendButton");
    EXPECT_THAT(PublishesAfterWaitingFor(1), testing::ElementsAre(Publish("v", 55)))
        << "the PiShock test stimulus did not reach the broker as exactly one PUBLISH" << Seen();
    EXPECT_THAT(Broker.OpeningRequests(), testing::Not(testing::IsEmpty()));
    EXPECT_THAT(LogMessages(),
                testing::ElementsAre("Triggered Beep at intensity 35", "Triggered Vibrate at intensity 55"));
}

void EndToEndTest::WatchingSendsOnePublishPerNewMatch() {
    ASSERT_NO_FATAL_FAILURE(Choose("Collar", 1, 42));
    Click("WatchButton");
    ASSERT_EQ(Control<QPushButton>("WatchButton")->text(), "Stop watching");

    ASSERT_NO_FATAL_FAILURE(ShowBlockPageUntilTriggered(1));
    EXPECT_THAT(PublishesAfterWaitingFor(2), testing::ElementsAre(Publish("v", 55), Publish("s", 42)))
        << "the browser showing the block page did not give exactly one PUBLISH" << Seen();

    ASSERT_TRUE(Browser.SetTitle("Another page - Blocked by Cold Turkey - Browser"));
    QTest::qWait(500);
    EXPECT_EQ(Publishes().size(), 2u) << "a title change that keeps the text sent a stimulus" << Seen();

    ASSERT_NO_FATAL_FAILURE(ShowBlockPageUntilTriggered(2));
    EXPECT_THAT(PublishesAfterWaitingFor(3),
                testing::ElementsAre(Publish("v", 55), Publish("s", 42), Publish("s", 42)))
        << "a change away from the text and back did not give exactly one more PUBLISH" << Seen();
    EXPECT_EQ(LogCount("Triggered Zap at intensity 42"), 2u);
}

void EndToEndTest::MinimizingHidesToTheTrayUntilClicked() {
    ASSERT_TRUE(QSystemTrayIcon::isSystemTrayAvailable())
        << "no notification area on this display (scripts/test.sh starts trayer)";
    auto* TrayIcon = Find<QSystemTrayIcon>(Window.get(), "TrayIcon");
    Window->showMinimized();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Window->isVisible() && TrayIcon->isVisible(); }, 5000))
        << "minimizing while watching did not hide the window in the notification area (window visible: "
        << Window->isVisible() << ", icon visible: " << TrayIcon->isVisible() << ")";

    const auto Restored = [&] { return Window->isVisible() && !TrayIcon->isVisible(); };
    ASSERT_TRUE(ClickTrayIconUntil(*TrayIcon, Restored))
        << "a click on the tray icon did not bring the window back";
    EXPECT_TRUE(QTest::qWaitFor([&] { return !Window->isMinimized(); }, 5000))
        << "the window came back minimized";
    EXPECT_EQ(Control<QPushButton>("WatchButton")->text(), "Stop watching");
}

void EndToEndTest::ABrokerOutageIsReportedOnceAndOutlived() {
    const std::size_t Connections = Broker.ConnectionCount();
    Broker.Stop();
    EXPECT_TRUE(QTest::qWaitFor([&] { return LogCount(BrokerNotice) > 0; }, 15000))
        << "no background notice in the log when the broker went away" << Seen();
    // Reconnecting is tried after 1 s and fails while the broker is away; that is not news.
    QTest::qWait(1500);
    EXPECT_EQ(LogCount(BrokerNotice), 1u) << "the broker's absence was reported more than once" << Seen();

    Broker.Start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Broker.ConnectionCount() > Connections; }, 20000))
        << "the client never reconnected after the broker came back";
    ASSERT_NO_FATAL_FAILURE(ShowBlockPageUntilTriggered(3));
    const std::vector<std::string> After = PublishesAfterWaitingFor(4);
    ASSERT_EQ(After.size(), 4u) << "the match after the broker came back was not delivered exactly once"
                                << Seen();
    EXPECT_EQ(After.back(), Publish("s", 42));
    EXPECT_EQ(LogCount(BrokerNotice), 1u);

    Click("WatchButton");
    EXPECT_EQ(Control<QPushButton>("WatchButton")->text(), "Start watching");
}

void EndToEndTest::ClosingEndsAtOnceDespiteAHangingStimulus() {
    TFakeHttpsServer Silent;
    Silent.SetReply({.Action = TFakeHttpsReply::TAction::NeverAnswer});
    QProcess Child;
    Child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    Child.start(QCoreApplication::applicationFilePath(),
                {ClosingChildArgument, QString::number(Silent.Port())});
    ASSERT_TRUE(Child.waitForStarted(10000));
    ASSERT_TRUE(Silent.WaitForRequests(1, 30s))
        << "the child's Pavlok stimulus never reached the silent server";

    // The device would wait 10 s for an answer; a program that waited for it would be seen.
    QElapsedTimer Closing;
    Closing.start();
    Child.write("close\n");
    const bool Ended = Child.waitForFinished(5000);
    if (!Ended) {
        Child.kill();
        Child.waitForFinished(5000);
    }
    ASSERT_TRUE(Ended) << "closing the window did not end the process within 5 s";
    EXPECT_EQ(Child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(Child.exitCode(), 0);
    EXPECT_EQ(Child.readAllStandardOutput().trimmed(), "sent");
    RecordProperty("ClosingMilliseconds", static_cast<int>(Closing.elapsed()));
}

TEST_F(EndToEndTest, ANewUsersPathWorksOnTheRealDisplay) {
    {
        SCOPED_TRACE("step 1: the first start");
        ASSERT_NO_FATAL_FAILURE(FirstStartWelcomesAfterTheWindow());
    }
    {
        SCOPED_TRACE("step 2: adding a Pavlok and a PiShock shocker");
        ASSERT_NO_FATAL_FAILURE(ConfigureAddsBothShockers());
    }
    {
        SCOPED_TRACE("step 3: test stimuli");
        ASSERT_NO_FATAL_FAILURE(TestStimuliReachBothServices());
    }
    {
        SCOPED_TRACE("step 4: watching with the PiShock shocker");
        ASSERT_NO_FATAL_FAILURE(WatchingSendsOnePublishPerNewMatch());
    }
    {
        SCOPED_TRACE("step 5: minimizing while watching");
        ASSERT_NO_FATAL_FAILURE(MinimizingHidesToTheTrayUntilClicked());
    }
    {
        SCOPED_TRACE("step 6: the broker goes away and comes back");
        ASSERT_NO_FATAL_FAILURE(ABrokerOutageIsReportedOnceAndOutlived());
    }
    {
        SCOPED_TRACE("step 7: closing while a stimulus hangs");
        ASSERT_NO_FATAL_FAILURE(ClosingEndsAtOnceDespiteAHangingStimulus());
    }
}

} // namespace
