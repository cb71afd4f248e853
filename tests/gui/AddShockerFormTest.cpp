#include "support/qt/DialogTestHelpers.h"

#include "gui/AddShockerForm.h"
#include "gui/MessageBoxes.h"
#include "gui/OpenShockTokenRequest.h"
#include "support/TempDataFolder.h"
#include "support/qt/SimulatedBrowser.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

using ::testing::StartsWith;

namespace {

class AddShockerFormTest : public testing::Test {
protected:
    AddShockerFormTest() { Form.show(); }

    // The page that forwards the browser goes to the data folder.
    TTempDataFolder Data;
    TAddShockerForm Form{nullptr};
    QComboBox* DeviceModelComboBox = Find<QComboBox>(&Form, "DeviceModelComboBox");
    QLineEdit* NameEdit = Find<QLineEdit>(&Form, "NameEdit");
    QPushButton* OKButton = Find<QPushButton>(&Form, "OKButton");
    QLineEdit* ServerEdit = Find<QLineEdit>(&Form, "ServerEdit");
    QLineEdit* TokenEdit = Find<QLineEdit>(&Form, "TokenEdit");
    QPushButton* GetTokenButton = Find<QPushButton>(&Form, "GetTokenButton");
    TOpenShockTokenRequest* TokenRequest = Find<TOpenShockTokenRequest>(&Form, "TokenRequest");
};

const std::string Token = "Q7xv2LmN9pRt4sWy8zAb3cDe6fGh1iJk5lMn0oPq7rSt2uVw9xYz4aBc8dEf3gHi";
const std::string TokenPage = "https://openshock.app/settings/api-tokens/new?name=Nudgekit&"
                              "permissions=shockers.use&redirect_uri=http%3A%2F%2F127.0.0.1%3A";

TEST_F(AddShockerFormTest, OpensWithPavlokAndAnEmptyNameAndOKDisabled) {
    EXPECT_EQ(Form.windowTitle(), "Add shocker");
    EXPECT_EQ(Form.width(), 250);
    EXPECT_EQ(Form.minimumWidth(), 250);
    EXPECT_EQ(Form.maximumWidth(), 250);
    ASSERT_EQ(DeviceModelComboBox->count(), 3);
    EXPECT_EQ(DeviceModelComboBox->itemText(0), "Pavlok");
    EXPECT_EQ(DeviceModelComboBox->itemText(1), "PiShock");
    EXPECT_EQ(DeviceModelComboBox->itemText(2), "OpenShock");
    EXPECT_EQ(DeviceModelComboBox->currentIndex(), 0);
    EXPECT_FALSE(DeviceModelComboBox->isEditable());
    EXPECT_EQ(NameEdit->text(), "");
    EXPECT_FALSE(OKButton->isEnabled());
    EXPECT_TRUE(OKButton->isDefault());
    EXPECT_TRUE(OKButton->font().bold());
    EXPECT_EQ(Find<QWidget>(&Form, "DeviceModelGroupBox")->property("title"), " Type ");
    EXPECT_EQ(Find<QWidget>(&Form, "NameGroupBox")->property("title"), " Name ");
}

TEST_F(AddShockerFormTest, OKNeedsANameThatIsNotOnlyBlanks) {
    struct TStep {
        const char* Typed; // replaces the whole name
        bool OKEnabled;
        const char* ShockerName;
    };
    const TStep Steps[] = {
        {"   ", false, ""},
        {"\t \t", false, ""},
        {"  Collar  ", true, "Collar"},
        {"", false, ""},
        {"Wrist band", true, "Wrist band"},
    };
    for (const TStep& Step : Steps) {
        NameEdit->clear();
        QTest::keyClicks(NameEdit, Step.Typed);
        EXPECT_EQ(OKButton->isEnabled(), Step.OKEnabled) << '"' << Step.Typed << '"';
        EXPECT_EQ(Form.GetShockerName(), Step.ShockerName) << '"' << Step.Typed << '"';
    }
}

TEST_F(AddShockerFormTest, EnterDoesNothingWhileOKIsDisabled) {
    QTest::keyClicks(NameEdit, "   ");
    QTest::keyClick(NameEdit, Qt::Key_Return);
    EXPECT_TRUE(Form.isVisible());
    EXPECT_EQ(Form.result(), QDialog::Rejected);
}

TEST_F(AddShockerFormTest, EnterOrOKAcceptsWithTheChosenModel) {
    struct TCase {
        int ComboIndex;
        bool WithEnter;
        TDeviceModel Model;
    };
    for (const TCase& Case : {TCase{0, true, dmPavlok}, TCase{1, false, dmPiShock}}) {
        TAddShockerForm Dialog(nullptr);
        WhenModalShows([&Case](QDialog& Shown) {
            Find<QComboBox>(&Shown, "DeviceModelComboBox")->setCurrentIndex(Case.ComboIndex);
            auto* Name = Find<QLineEdit>(&Shown, "NameEdit");
            QTest::keyClicks(Name, " Collar ");
            if (Case.WithEnter)
                QTest::keyClick(Name, Qt::Key_Return);
            else
                QTest::mouseClick(Find<QPushButton>(&Shown, "OKButton"), Qt::LeftButton);
        });
        ASSERT_EQ(Dialog.exec(), QDialog::Accepted);
        EXPECT_EQ(Dialog.GetDeviceModel(), Case.Model);
        EXPECT_EQ(Dialog.GetShockerName(), "Collar");
    }
}

TEST_F(AddShockerFormTest, EnterPressesTheFocusedButton) {
    for (const char* Name : {"CancelButton", "OKButton"}) {
        TAddShockerForm Dialog(nullptr);
        WhenModalShows([Name](QDialog& Shown) {
            QTest::keyClicks(Find<QLineEdit>(&Shown, "NameEdit"), "Collar");
            auto* Button = Find<QPushButton>(&Shown, Name);
            Button->setFocus();
            QTest::keyClick(Button, Qt::Key_Return);
        });
        EXPECT_EQ(Dialog.exec(), Name == std::string("OKButton") ? QDialog::Accepted : QDialog::Rejected)
            << Name;
    }
}

TEST_F(AddShockerFormTest, CancelAndEscapeReject) {
    QTest::keyClicks(NameEdit, "Collar");
    QTest::keyClick(&Form, Qt::Key_Escape);
    EXPECT_FALSE(Form.isVisible());
    EXPECT_EQ(Form.result(), QDialog::Rejected);

    Form.show();
    QTest::mouseClick(Find<QPushButton>(&Form, "CancelButton"), Qt::LeftButton);
    EXPECT_FALSE(Form.isVisible());
    EXPECT_EQ(Form.result(), QDialog::Rejected);
}

TEST_F(AddShockerFormTest, OnlyOpenShockAsksForTheServerAndTheToken) {
    const int Height = Form.height();
    for (QWidget* OpenShockOnly : std::initializer_list<QWidget*>{ServerEdit, TokenEdit, GetTokenButton})
        EXPECT_FALSE(OpenShockOnly->isVisible()) << OpenShockOnly->objectName().toStdString();

    DeviceModelComboBox->setCurrentIndex(dmOpenShock);
    for (QWidget* OpenShockOnly : std::initializer_list<QWidget*>{ServerEdit, TokenEdit, GetTokenButton})
        EXPECT_TRUE(OpenShockOnly->isVisible()) << OpenShockOnly->objectName().toStdString();
    EXPECT_GT(Form.height(), Height);
    EXPECT_EQ(Form.width(), 250);
    EXPECT_EQ(GetTokenButton->text(), "Get a token in the browser...");
    EXPECT_GE(GetTokenButton->width(), GetTokenButton->sizeHint().width()); // the caption is not cut
    EXPECT_EQ(ServerEdit->placeholderText(), "https://api.openshock.app");
    QTest::keyClicks(ServerEdit, " https://shock.example.org ");
    QTest::keyClicks(TokenEdit, " abc\t");
    EXPECT_EQ(Form.GetServer(), "https://shock.example.org");
    EXPECT_EQ(Form.GetToken(), "abc");

    DeviceModelComboBox->setCurrentIndex(dmPiShock);
    EXPECT_FALSE(TokenEdit->isVisible());
    EXPECT_EQ(Form.height(), Height);
}

TEST_F(AddShockerFormTest, TheBrowserBringsTheTokenOnceAndListeningThenEnds) {
    TSimulatedBrowser Browser;
    DeviceModelComboBox->setCurrentIndex(dmOpenShock);
    QTest::mouseClick(GetTokenButton, Qt::LeftButton);
    ASSERT_EQ(Browser.Opened.size(), 1u);
    EXPECT_THAT(Browser.Opened[0].toEncoded().toStdString(), StartsWith(TokenPage));
    EXPECT_TRUE(TokenRequest->Listening());

    // Refused, and the field stays as it is: another path, a malformed token.
    EXPECT_THAT(Browser.Get("/favicon.ico"), StartsWith("HTTP/1.1 404 "));
    EXPECT_THAT(Browser.Return("ab%20cd"), StartsWith("HTTP/1.1 400 "));
    QCoreApplication::processEvents();
    EXPECT_EQ(TokenEdit->text(), "");
    EXPECT_TRUE(TokenRequest->Listening());

    EXPECT_THAT(Browser.Return(Token), StartsWith("HTTP/1.1 200 OK\r\n"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return TokenEdit->text().toStdString() == Token; }, 10000));
    EXPECT_FALSE(TokenRequest->Listening());

    // A second return is told that its link has expired, and changes nothing.
    EXPECT_THAT(Browser.Return("Second"), StartsWith("HTTP/1.1 410 "));
    QCoreApplication::processEvents();
    EXPECT_EQ(TokenEdit->text().toStdString(), Token);
}

TEST_F(AddShockerFormTest, TheBrowserIsGivenAPrivateLocalPageAndNeverTheSecretAddress) {
    // A program's command line can be read by every account on the computer.
    namespace fs = std::filesystem;
    TSimulatedBrowser Browser;
    DeviceModelComboBox->setCurrentIndex(dmOpenShock);
    QTest::mouseClick(GetTokenButton, Qt::LeftButton);
    ASSERT_EQ(Browser.Launched.size(), 1u);
    ASSERT_TRUE(Browser.Launched[0].isLocalFile()) << Browser.Launched[0].toEncoded().toStdString();
    const std::string Address = Browser.ReturnAddress("").value_or("");
    const std::string Secret = Address.substr(Address.find('/', 7) + 1, 32);
    ASSERT_EQ(Secret.size(), 32u) << Address;
    EXPECT_EQ(Browser.Launched[0].toEncoded().toStdString().find(Secret), std::string::npos);
    EXPECT_THAT(Browser.Opened[0].toEncoded().toStdString(), StartsWith(TokenPage));
    const fs::path Page = Browser.Launched[0].toLocalFile().toStdString();
#ifndef _WIN32
    EXPECT_EQ(fs::status(Page).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
#endif
    // The page goes with the wait.
    EXPECT_THAT(Browser.Return(Token), StartsWith("HTTP/1.1 200 OK\r\n"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !TokenRequest->Listening(); }, 10000));
    EXPECT_FALSE(fs::exists(Page));
}

TEST_F(AddShockerFormTest, WhenTheTimeRunsOutTheUserIsToldAndALateReturnFindsTheLinkExpired) {
    using namespace std::chrono_literals;
    TMessageBoxScript Boxes;
    TSimulatedBrowser Browser;
    TOpenShockTokenRequest Request(&Form, 300ms);
    Request.Start("");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Boxes.Shown.empty(); }, 30000));
    EXPECT_EQ(Boxes.Shown[0].Kind, mbInformation);
    EXPECT_EQ(Boxes.Shown[0].Text,
              "The time to get a token in the browser ran out, and its link has expired. "
              "Click \"Get a token in the browser...\" to try again.");
    EXPECT_FALSE(Request.Listening());
    const std::string Late = Browser.Return(Token);
    EXPECT_THAT(Late, StartsWith("HTTP/1.1 410 "));
    EXPECT_THAT(Late, testing::HasSubstr("This link has expired."));
}

TEST_F(AddShockerFormTest, TheTokenPageIsOnTheSiteOfTheServerGiven) {
    TSimulatedBrowser Browser;
    DeviceModelComboBox->setCurrentIndex(dmOpenShock);
    ServerEdit->setText(" https://api.shock.example.org:8443/api ");
    QTest::mouseClick(GetTokenButton, Qt::LeftButton);
    ASSERT_EQ(Browser.Opened.size(), 1u);
    EXPECT_THAT(Browser.Opened[0].toEncoded().toStdString(),
                StartsWith("https://shock.example.org:8443/settings/api-tokens/new?name=Nudgekit&"));
    // A second click starts over: the first address is given up.
    const std::string First = *Browser.ReturnAddress(Token);
    QTest::mouseClick(GetTokenButton, Qt::LeftButton);
    ASSERT_EQ(Browser.Opened.size(), 2u);
    EXPECT_NE(*Browser.ReturnAddress(Token), First);
    EXPECT_TRUE(TokenRequest->Listening());
}

TEST_F(AddShockerFormTest, ABadServerOrNoBrowserEndsInTheErrorBox) {
    TMessageBoxScript Boxes;
    TSimulatedBrowser Browser(false);
    DeviceModelComboBox->setCurrentIndex(dmOpenShock);
    ServerEdit->setText("http://shock.example.org");
    QTest::mouseClick(GetTokenButton, Qt::LeftButton);
    ASSERT_EQ(Boxes.Shown.size(), 1u);
    EXPECT_EQ(Boxes.Shown[0].Kind, mbError);
    EXPECT_EQ(
        Boxes.Shown[0].Text,
        "The OpenShock server address \"http://shock.example.org\" is not valid: it must be an absolute "
        "address that starts with https://, such as https://api.openshock.app.");
    EXPECT_TRUE(Browser.Opened.empty());
    EXPECT_FALSE(TokenRequest->Listening());

    // Without a browser the user is told where to go, and the token still comes back from there.
    ServerEdit->clear();
    QTest::mouseClick(GetTokenButton, Qt::LeftButton);
    ASSERT_EQ(Boxes.Shown.size(), 2u);
    EXPECT_EQ(Boxes.Shown[1].Kind, mbError);
    EXPECT_THAT(Boxes.Shown[1].Text.toStdString(),
                StartsWith("Couldn't open your web browser. Go to " + TokenPage));
    EXPECT_TRUE(Boxes.Shown[1].Text.endsWith("%3Ftoken%3D%25 instead."));
    EXPECT_TRUE(TokenRequest->Listening());
    EXPECT_THAT(Browser.Return(Token), StartsWith("HTTP/1.1 200 OK\r\n"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return TokenEdit->text().toStdString() == Token; }, 10000));
}

} // namespace
