#include "support/qt/DialogTestHelpers.h"

#include "gui/ConfigureShockersForm.h"
#include "gui/MessageBoxes.h"
#include "gui/ValueListEditor.h"
#include "support/FakeHttpsServer.h"
#include "support/TempDataFolder.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>

namespace {

using namespace std::chrono_literals;

const std::string BandAndCollar = "[band]\r\nType=Pavlok\r\nName=Band\r\nApiToken=old\r\n\r\n"
                                  "[collar]\r\nType=PiShock\r\nName=Collar\r\nUsername=me\r\nApiKey=key\r\n"
                                  "UserId=1\r\nClientId=2\r\nShockerId=3\r\n";

// "Check connection" in the configure dialog, with the Pavlok API at a fake server.
class CheckConnectionTest : public testing::Test {
protected:
    void SetUp() override {
        Data.WriteDataFile("shockers.dat", BandAndCollar);
        Form.LoadShockers();
        Form.show();
    }

    void TypeToken(const QString& Token) {
        QLineEdit* Editor = OpenValueEditor(*Values, "API token");
        Editor->selectAll();
        QTest::keyClick(Editor, Qt::Key_Delete);
        QTest::keyClicks(Editor, Token);
    }

    TTempDataFolder Data;
    TMessageBoxScript Boxes;
    TFakeHttpsServer Pavlok;
    TConfigureShockersForm Form{nullptr, {.Pavlok = Pavlok.Endpoint()}};
    QListWidget* ListBox = Find<QListWidget>(&Form, "ShockerListBox");
    TValueListEditor* Values = Find<TValueListEditor>(&Form, "SettingsValueListEditor");
    QPushButton* Button = Find<QPushButton>(&Form, "CheckConnectionButton");
    QLabel* Label = Find<QLabel>(&Form, "CheckConnectionLabel");
};

TEST_F(CheckConnectionTest, ChecksTheTokenAsTypedAndSaysWhatItFound) {
    EXPECT_EQ(Button->text(), "Check connection");
    EXPECT_TRUE(Label->text().isEmpty());
    // The row sits below the settings, inside the dialog.
    EXPECT_GE(Button->mapTo(&Form, QPoint(0, 0)).y(), Values->mapTo(&Form, QPoint(0, Values->height())).y());
    EXPECT_LE(Label->mapTo(&Form, QPoint(0, Label->height())).y(), Form.height() - 8);

    TypeToken("n3w-5ecret");
    Pavlok.SetReply({.Status = 401, .Reason = "Unauthorized", .Delay = 300ms});
    QTest::mouseClick(Button, Qt::LeftButton);
    // The dialog goes on while the service takes its time.
    EXPECT_EQ(Label->text(), "Checking the connection...");
    EXPECT_FALSE(Button->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return Button->isEnabled(); }, 10000));
    EXPECT_EQ(Label->text(),
              "The Pavlok API returned 401 Unauthorized: it does not accept the API token; check the token.");
    ASSERT_EQ(Pavlok.Requests().size(), 1u);
    EXPECT_THAT(Pavlok.Requests()[0], testing::StartsWith("GET /api/v5/users/me HTTP/1.1\r\n"));
    EXPECT_THAT(Pavlok.Requests()[0], testing::HasSubstr("\r\nAuthorization: Bearer n3w-5ecret\r\n"));

    // What it said was about the settings shown: another shocker, or a changed setting, clears it.
    ListBox->setCurrentRow(1);
    EXPECT_TRUE(Label->text().isEmpty());
    ListBox->setCurrentRow(0);
    Pavlok.SetReply({.Body = R"({"id":1})"});
    QTest::mouseClick(Button, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Button->isEnabled(); }, 10000));
    EXPECT_EQ(Label->text(), "The Pavlok API accepts the API token.");
    TypeToken("other");
    EXPECT_TRUE(Label->text().isEmpty());
}

TEST_F(CheckConnectionTest, ClosingWhileTheServiceIsSilentNeitherWaitsNorCrashes) {
    Pavlok.SetReply({.Action = TFakeHttpsReply::TAction::NeverAnswer});
    QTest::mouseClick(Button, Qt::LeftButton);
    ASSERT_TRUE(Pavlok.WaitForRequests(1, 10000ms));

    const auto Start = std::chrono::steady_clock::now();
    Form.close();
    EXPECT_FALSE(Form.isVisible());
    EXPECT_EQ(Label->text(), "");
    // Far below the service's own deadline of 10 s.
    EXPECT_LT(std::chrono::steady_clock::now() - Start, 2s);
    QTest::qWait(50); // a result that was on its way has nowhere to land
    EXPECT_EQ(Label->text(), "");
}

} // namespace
