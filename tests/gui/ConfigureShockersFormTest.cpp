#include "support/qt/DialogTestHelpers.h"

#include "gui/ConfigureShockersForm.h"
#include "gui/MessageBoxes.h"
#include "gui/OpenShockTokenRequest.h"
#include "gui/ValueListEditor.h"
#include "support/TempDataFolder.h"
#include "support/qt/SimulatedBrowser.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

namespace {

const std::string TwoShockersFile = "[band]\r\nType=Pavlok\r\nName=Band\r\nApiToken=tok\r\n\r\n"
                                    "[collar]\r\nType=PiShock\r\nName=Collar\r\nUsername=me\r\nApiKey=key\r\n"
                                    "UserId=1\r\nClientId=2\r\nShockerId=3\r\n";

const std::string ShockerGuid = "0b6a2f4e-3c1d-4e5f-8a9b-7c6d5e4f3a2b";
const std::string OpenShockSection =
    "[neck]\r\nType=OpenShock\r\nName=Neck\r\nToken=old\r\nShockerId=" + ShockerGuid +
    "\r\nServer=https://api.shock.example.org\r\n";

class ConfigureShockersFormTest : public testing::Test {
protected:
    void Open(const std::string& FileBytes) {
        Data.WriteDataFile("shockers.dat", FileBytes);
        Open();
    }
    void Open() {
        Form.LoadShockers();
        Form.show();
    }

    // Adds a shocker through the add dialog, as the user does.
    void AddShocker(int ModelIndex, const QString& Name) {
        WhenModalShows([ModelIndex, Name](QDialog& AddForm) {
            Find<QComboBox>(&AddForm, "DeviceModelComboBox")->setCurrentIndex(ModelIndex);
            QTest::keyClicks(Find<QLineEdit>(&AddForm, "NameEdit"), Name);
            QTest::mouseClick(Find<QPushButton>(&AddForm, "OKButton"), Qt::LeftButton);
        });
        QTest::mouseClick(AddButton, Qt::LeftButton);
    }

    // Replaces the value of the row labelled Label by typing, the editor staying open.
    QLineEdit* Type(const QString& Label, const QString& Text) {
        QLineEdit* Editor = OpenValueEditor(*Values, Label);
        Editor->selectAll();
        QTest::keyClick(Editor, Qt::Key_Delete);
        QTest::keyClicks(Editor, Text);
        return Editor;
    }

    // Asks the dialog to close; true when it did.
    bool Close() {
        Boxes.Shown.clear();
        Form.close();
        return !Form.isVisible();
    }

    std::vector<QString> ErrorTexts() const {
        std::vector<QString> Texts;
        for (const TShownMessageBox& Box : Boxes.Shown) {
            EXPECT_EQ(Box.Kind, mbError);
            Texts.push_back(Box.Text);
        }
        return Texts;
    }

    QStringList ListItems() const {
        QStringList Items;
        for (int Row = 0; Row < ListBox->count(); ++Row)
            Items << ListBox->item(Row)->text();
        return Items;
    }

    int Selected() const {
        const auto Items = ListBox->selectedItems();
        return Items.isEmpty() ? -1 : ListBox->row(Items.first());
    }

    int CurrentValueRow(const QString& Label) const {
        return Values->currentColumn() == 1 && Values->currentRow() == Values->RowOfLabel(Label)
                   ? Values->currentRow()
                   : -1;
    }

    TTempDataFolder Data;
    TMessageBoxScript Boxes;
    TConfigureShockersForm Form{nullptr};
    QListWidget* ListBox = Find<QListWidget>(&Form, "ShockerListBox");
    QPushButton* AddButton = Find<QPushButton>(&Form, "AddButton");
    QPushButton* RemoveButton = Find<QPushButton>(&Form, "RemoveButton");
    QLabel* Placeholder = Find<QLabel>(&Form, "NoShockerSelectedPanel");
    QWidget* SettingsPanel = Find<QWidget>(&Form, "SettingsPanel");
    QLabel* DeviceModelLabel = Find<QLabel>(&Form, "DeviceModelLabel");
    TValueListEditor* Values = Find<TValueListEditor>(&Form, "SettingsValueListEditor");
    QPushButton* GetTokenButton = Find<QPushButton>(&Form, "GetTokenButton");
};

TEST_F(ConfigureShockersFormTest, WithoutAFileShowsThePlaceholderAndWritesAnEmptyFileOnClose) {
    Open();
    EXPECT_EQ(Form.windowTitle(), "Configure shockers");
    // The settings' height and the row of "Check connection" below them.
    EXPECT_EQ(Form.size(), QSize(634, 314 + 8 + 44));
    EXPECT_EQ(ListBox->count(), 0);
    EXPECT_TRUE(Placeholder->isVisible());
    EXPECT_EQ(Placeholder->text(), "Create or select a shocker");
    EXPECT_FALSE(SettingsPanel->isVisible());
    EXPECT_FALSE(RemoveButton->isEnabled());

    ASSERT_TRUE(Close());
    EXPECT_EQ(Form.result(), QDialog::Accepted);
    EXPECT_TRUE(Boxes.Shown.empty());
    ASSERT_TRUE(std::filesystem::exists(Data.DataFile("shockers.dat")));
    EXPECT_EQ(std::filesystem::file_size(Data.DataFile("shockers.dat")), 0u);
}

TEST_F(ConfigureShockersFormTest, ShowsEachShockersRowsAndBrowsingChangesNothing) {
    Open(TwoShockersFile);
    EXPECT_EQ(ListItems(), QStringList({"Band", "Collar"}));
    EXPECT_EQ(Selected(), 0);
    EXPECT_TRUE(SettingsPanel->isVisible());
    EXPECT_FALSE(Placeholder->isVisible());
    EXPECT_TRUE(RemoveButton->isEnabled());
    EXPECT_EQ(DeviceModelLabel->text(), "Type: Pavlok");
    EXPECT_EQ(Values->Rows(),
              (TSettingRows{{"Name", "Band"}, {"API token", "tok"}, {"Maximum intensity (%)", ""}}));
    EXPECT_EQ(Values->horizontalHeaderItem(0)->text(), "Setting");
    EXPECT_EQ(Values->horizontalHeaderItem(1)->text(), "Value");
    EXPECT_EQ(Values->columnWidth(0), 96);
    EXPECT_EQ(Values->columnWidth(1), 310);
    EXPECT_FALSE(Values->item(0, 0)->flags().testFlag(Qt::ItemIsEditable));

    ListBox->setCurrentRow(1);
    EXPECT_EQ(DeviceModelLabel->text(), "Type: PiShock");
    EXPECT_EQ(Values->Rows(), (TSettingRows{{"Name", "Collar"},
                                            {"Username", "me"},
                                            {"API key", "key"},
                                            {"User ID", "1"},
                                            {"Client ID", "2"},
                                            {"Shocker ID", "3"},
                                            {"Maximum intensity (%)", ""}}));
    ListBox->setCurrentRow(0);
    ListBox->setCurrentRow(1);

    // The refills must not have leaked one shocker's rows into the other.
    ASSERT_TRUE(Close());
    EXPECT_EQ(Data.ReadDataFile("shockers.dat"), TwoShockersFile);
}

TEST_F(ConfigureShockersFormTest, ANewPiShockIsRefusedUntilItsIdsAreWholeNumbers) {
    Open();
    AddShocker(1, "  Collar ");
    EXPECT_EQ(ListItems(), QStringList({"Collar"}));
    EXPECT_EQ(Selected(), 0);
    EXPECT_EQ(DeviceModelLabel->text(), "Type: PiShock");

    // Username and API key come first but may stay empty.
    EXPECT_FALSE(Close());
    EXPECT_EQ(ErrorTexts(), std::vector<QString>{"User ID must be a whole number."});
    EXPECT_GE(CurrentValueRow("User ID"), 0);
    EXPECT_FALSE(std::filesystem::exists(Data.DataFile("shockers.dat")));

    Type("User ID", "1");
    Type("Client ID", "2");
    EXPECT_FALSE(Close());
    EXPECT_EQ(ErrorTexts(), std::vector<QString>{"Shocker ID must be a whole number."});
    EXPECT_GE(CurrentValueRow("Shocker ID"), 0);

    Type("Shocker ID", "3");
    ASSERT_TRUE(Close());
    EXPECT_EQ(Form.result(), QDialog::Accepted);
    const std::regex Expected("\\[\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}\\]\r\n"
                              "Type=PiShock\r\nName=Collar\r\nUsername=\r\nApiKey=\r\n"
                              "UserId=1\r\nClientId=2\r\nShockerId=3\r\n");
    EXPECT_TRUE(std::regex_match(Data.ReadDataFile("shockers.dat"), Expected))
        << Data.ReadDataFile("shockers.dat");
}

TEST_F(ConfigureShockersFormTest, ANewPavlokIsSavedWithAnEmptyToken) {
    Open();
    AddShocker(0, "Band");
    ASSERT_TRUE(Close());
    EXPECT_TRUE(Boxes.Shown.empty());
    const std::regex Expected("\\[\\{[0-9A-F-]{36}\\}\\]\r\nType=Pavlok\r\nName=Band\r\nApiToken=\r\n");
    EXPECT_TRUE(std::regex_match(Data.ReadDataFile("shockers.dat"), Expected))
        << Data.ReadDataFile("shockers.dat");
}

TEST_F(ConfigureShockersFormTest, ABlankNameIsRefusedWithTheNameRowCurrent) {
    Open(TwoShockersFile);
    ListBox->setCurrentRow(1);
    Type("Name", "   ");
    ListBox->setCurrentRow(0);

    EXPECT_FALSE(Close());
    EXPECT_EQ(ErrorTexts(), std::vector<QString>{"Each shocker needs a name."});
    EXPECT_EQ(Selected(), 1);
    EXPECT_GE(CurrentValueRow("Name"), 0);
    EXPECT_EQ(Values->Rows().front(), (TSettingRow{"Name", "   "}));
    EXPECT_EQ(Data.ReadDataFile("shockers.dat"), TwoShockersFile);
}

TEST_F(ConfigureShockersFormTest, TwoInvalidShockersAreReportedOneCloseAtATime) {
    Open("[a]\r\nType=PiShock\r\nName=A\r\nUserId=x\r\nClientId=1\r\nShockerId=1\r\n"
         "[b]\r\nType=PiShock\r\nName=B\r\nUserId=1\r\nClientId=1\r\nShockerId=\r\n");
    ListBox->setCurrentRow(1);

    EXPECT_FALSE(Close());
    EXPECT_EQ(ErrorTexts(), std::vector<QString>{"User ID must be a whole number."});
    EXPECT_EQ(Selected(), 0);
    Type("User ID", "7");

    EXPECT_FALSE(Close());
    EXPECT_EQ(ErrorTexts(), std::vector<QString>{"Shocker ID must be a whole number."});
    EXPECT_EQ(Selected(), 1);
    EXPECT_GE(CurrentValueRow("Shocker ID"), 0);
    Type("Shocker ID", "8");

    EXPECT_TRUE(Close());
}

TEST_F(ConfigureShockersFormTest, ARenameShowsInTheListWhileStillTyping) {
    Open(TwoShockersFile);
    QLineEdit* Editor = OpenValueEditor(*Values, "Name");
    Editor->end(false);
    QTest::keyClicks(Editor, "X");
    EXPECT_TRUE(Editor->isVisible());
    EXPECT_EQ(ListItems(), QStringList({"BandX", "Collar"}));
    // Typing in the middle keeps the caret where it is.
    Editor->setCursorPosition(1);
    QTest::keyClicks(Editor, "ra");
    EXPECT_EQ(Editor->text(), "BraandX");
    EXPECT_EQ(ListItems(), QStringList({"BraandX", "Collar"}));

    ASSERT_TRUE(Close());
    EXPECT_NE(Data.ReadDataFile("shockers.dat").find("Name=BraandX\r\n"), std::string::npos);
}

TEST_F(ConfigureShockersFormTest, OnlyTheIdRowsTakeDigitsOnly) {
    Open(TwoShockersFile);
    ListBox->setCurrentRow(1);
    for (const char* Label : {"User ID", "Client ID", "Shocker ID", "Maximum intensity (%)"}) {
        QLineEdit* Editor = Type(Label, "4a 2-");
        EXPECT_EQ(Editor->text(), "42") << Label;
        // Pasted text gets in; the check at close catches it.
        Editor->insert("x");
        EXPECT_EQ(Editor->text(), "42x") << Label;
    }
    for (const char* Label : {"Name", "Username", "API key"})
        EXPECT_EQ(Type(Label, "4a 2-")->text(), "4a 2-") << Label;
}

TEST_F(ConfigureShockersFormTest, TheMaximumIntensityIsSavedForEitherKindAfterItsKeys) {
    Open(TwoShockersFile);
    // Out of range, it is refused with its row current.
    Type("Maximum intensity (%)", "150");
    EXPECT_FALSE(Close());
    EXPECT_EQ(ErrorTexts(),
              std::vector<QString>{"The maximum intensity must be a whole number from 1 to 100, or "
                                   "blank for none."});
    EXPECT_GE(CurrentValueRow("Maximum intensity (%)"), 0);
    Type("Maximum intensity (%)", "40");
    ListBox->setCurrentRow(1);
    Type("Maximum intensity (%)", "25");
    ASSERT_TRUE(Close());
    EXPECT_EQ(Data.ReadDataFile("shockers.dat"),
              "[band]\r\nType=Pavlok\r\nName=Band\r\nApiToken=tok\r\nMaxIntensity=40\r\n\r\n"
              "[collar]\r\nType=PiShock\r\nName=Collar\r\nUsername=me\r\nApiKey=key\r\n"
              "UserId=1\r\nClientId=2\r\nShockerId=3\r\nMaxIntensity=25\r\n");

    // Blank again is no maximum; the key stays, empty.
    Open();
    EXPECT_EQ(Values->Rows().back(), (TSettingRow{"Maximum intensity (%)", "40"}));
    Type("Maximum intensity (%)", "");
    ASSERT_TRUE(Close());
    EXPECT_NE(Data.ReadDataFile("shockers.dat").find("ApiToken=tok\r\nMaxIntensity=\r\n\r\n"),
              std::string::npos);
}

TEST_F(ConfigureShockersFormTest, RemovesAfterYesOnly) {
    Open("[a]\r\nType=Pavlok\r\nName=A\r\n\r\n[b]\r\nType=Pavlok\r\nName=B\r\n\r\n"
         "[c]\r\nType=Pavlok\r\nName=C\r\n");
    struct TStep {
        int Select;
        bool Yes;
        QString Question;
        QStringList Left;
        int SelectedAfter;
    };
    const TStep Steps[] = {
        {2, false, "Remove \"C\"?", {"A", "B", "C"}, 2}, // No changes nothing
        {0, true, "Remove \"A\"?", {"B", "C"}, 0},       // the following shocker is selected
        {1, true, "Remove \"C\"?", {"B"}, 0},            // removing the last selects the new last
        {0, true, "Remove \"B\"?", {}, -1},              // removing the only one leaves none
    };
    for (const TStep& Step : Steps) {
        ListBox->setCurrentRow(Step.Select);
        Boxes.Shown.clear();
        Boxes.AnswerNextConfirmation(Step.Yes);
        QTest::mouseClick(RemoveButton, Qt::LeftButton);
        ASSERT_EQ(Boxes.Shown.size(), 1u);
        EXPECT_EQ(Boxes.Shown[0].Kind, mbConfirmation);
        EXPECT_EQ(Boxes.Shown[0].Text, Step.Question);
        EXPECT_EQ(ListItems(), Step.Left);
        EXPECT_EQ(Selected(), Step.SelectedAfter);
        if (Step.SelectedAfter >= 0) {
            EXPECT_EQ(Values->Rows().front().second, Step.Left[Step.SelectedAfter].toStdString());
        }
    }
    EXPECT_TRUE(Placeholder->isVisible());
    EXPECT_FALSE(SettingsPanel->isVisible());
    EXPECT_FALSE(RemoveButton->isEnabled());
    ASSERT_TRUE(Close());
    EXPECT_EQ(Data.ReadDataFile("shockers.dat"), "");
}

TEST_F(ConfigureShockersFormTest, CancellingTheAddDialogAddsNothing) {
    Open(TwoShockersFile);
    ListBox->setCurrentRow(1);
    WhenModalShows([](QDialog& AddForm) {
        QTest::keyClicks(Find<QLineEdit>(&AddForm, "NameEdit"), "Never");
        QTest::mouseClick(Find<QPushButton>(&AddForm, "CancelButton"), Qt::LeftButton);
    });
    QTest::mouseClick(AddButton, Qt::LeftButton);
    EXPECT_EQ(ListItems(), QStringList({"Band", "Collar"}));
    EXPECT_EQ(Selected(), 1);
}

TEST_F(ConfigureShockersFormTest, EnterPressesTheFocusedButton) {
    Open(TwoShockersFile);
    bool AddShown = false;
    WhenModalShows([&AddShown](QDialog& AddForm) {
        AddShown = true;
        AddForm.reject();
    });
    AddButton->setFocus();
    QTest::keyClick(AddButton, Qt::Key_Return);
    EXPECT_TRUE(AddShown);

    RemoveButton->setFocus();
    QTest::keyClick(RemoveButton, Qt::Key_Enter); // the confirmation is answered No
    ASSERT_EQ(Boxes.Shown.size(), 1u);
    EXPECT_EQ(Boxes.Shown[0].Kind, mbConfirmation);
    EXPECT_EQ(ListItems(), QStringList({"Band", "Collar"}));
}

TEST_F(ConfigureShockersFormTest, ASaveErrorKeepsTheDialogOpenWithItsEdits) {
    Open();
    AddShocker(0, "Band");
    // A file where the data folder should be: the folder cannot be created, whoever runs the test.
    std::ofstream(Data.DataFolder()).put('x');

    EXPECT_FALSE(Close());
    const std::vector<QString> Errors = ErrorTexts();
    ASSERT_EQ(Errors.size(), 1u);
    EXPECT_FALSE(Errors[0].isEmpty());
    EXPECT_TRUE(Errors[0].endsWith('.'));
    EXPECT_EQ(ListItems(), QStringList({"Band"}));

    std::filesystem::remove(Data.DataFolder());
    ASSERT_TRUE(Close());
    EXPECT_NE(Data.ReadDataFile("shockers.dat").find("Name=Band\r\n"), std::string::npos);
}

TEST_F(ConfigureShockersFormTest, ANewOpenShockKeepsTheAddDialogsAnswersAndNeedsAValidIdAndServer) {
    Open();
    WhenModalShows([](QDialog& AddForm) {
        Find<QComboBox>(&AddForm, "DeviceModelComboBox")->setCurrentIndex(dmOpenShock);
        QTest::keyClicks(Find<QLineEdit>(&AddForm, "NameEdit"), "Neck");
        QTest::keyClicks(Find<QLineEdit>(&AddForm, "ServerEdit"), " https://shock.example.org ");
        QTest::keyClicks(Find<QLineEdit>(&AddForm, "TokenEdit"), "tok");
        QTest::mouseClick(Find<QPushButton>(&AddForm, "OKButton"), Qt::LeftButton);
    });
    QTest::mouseClick(AddButton, Qt::LeftButton);
    EXPECT_EQ(DeviceModelLabel->text(), "Type: OpenShock");
    EXPECT_TRUE(GetTokenButton->isVisible());
    EXPECT_EQ(Values->Rows(), (TSettingRows{{"Name", "Neck"},
                                            {"API token", "tok"},
                                            {"Shocker GUID", ""},
                                            {"Server", "https://shock.example.org"},
                                            {"Maximum intensity (%)", ""}}));

    EXPECT_FALSE(Close());
    EXPECT_EQ(ErrorTexts(),
              std::vector<QString>{"Shocker GUID must be the shocker's id as OpenShock shows it, "
                                   "such as 0b6a2f4e-3c1d-4e5f-8a9b-7c6d5e4f3a2b."});
    EXPECT_GE(CurrentValueRow("Shocker GUID"), 0);
    // Not a whole number: every character may be typed.
    EXPECT_EQ(Type("Shocker GUID", QString::fromStdString(ShockerGuid))->text().toStdString(), ShockerGuid);

    Type("Server", "http://shock.example.org");
    EXPECT_FALSE(Close());
    EXPECT_EQ(ErrorTexts(),
              std::vector<QString>{"The OpenShock server address \"http://shock.example.org\" is "
                                   "not valid: it must be an absolute address that starts with "
                                   "https://, such as https://api.openshock.app."});
    EXPECT_GE(CurrentValueRow("Server"), 0);

    Type("Server", ""); // the public server
    ASSERT_TRUE(Close());
    const std::regex Expected("\\[\\{[0-9A-F-]{36}\\}\\]\r\nType=OpenShock\r\nName=Neck\r\nToken=tok\r\n"
                              "ShockerId=" +
                              ShockerGuid + "\r\nServer=\r\n");
    EXPECT_TRUE(std::regex_match(Data.ReadDataFile("shockers.dat"), Expected))
        << Data.ReadDataFile("shockers.dat");
}

TEST_F(ConfigureShockersFormTest, TheTokenFromTheBrowserGoesToTheShockerItWasAskedFor) {
    Open(TwoShockersFile + "\r\n" + OpenShockSection);
    TSimulatedBrowser Browser;
    auto* TokenRequest = Find<TOpenShockTokenRequest>(&Form, "TokenRequest");
    EXPECT_FALSE(GetTokenButton->isVisible()); // a Pavlok is selected
    ListBox->setCurrentRow(2);
    ASSERT_TRUE(GetTokenButton->isVisible());
    EXPECT_EQ(GetTokenButton->text(), "Get a token in the browser...");
    // The button beside the type leaves the rows their whole height.
    EXPECT_EQ(Values->height(), 268);
    EXPECT_LE(Values->mapTo(&Form, QPoint(0, Values->height())).y(), Form.height() - 8);

    QTest::mouseClick(GetTokenButton, Qt::LeftButton);
    ASSERT_EQ(Browser.Opened.size(), 1u);
    EXPECT_THAT(Browser.Opened[0].toEncoded().toStdString(),
                testing::StartsWith("https://shock.example.org/settings/api-tokens/new?"));
    EXPECT_THAT(Browser.Return("First"), testing::StartsWith("HTTP/1.1 200 "));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !TokenRequest->Listening(); }, 10000));
    EXPECT_EQ(Values->Rows()[1], (TSettingRow{"API token", "First"}));

    // The user has moved on to another shocker by the time the browser comes back.
    QTest::mouseClick(GetTokenButton, Qt::LeftButton);
    ListBox->setCurrentRow(0);
    EXPECT_FALSE(GetTokenButton->isVisible());
    EXPECT_THAT(Browser.Return("Second"), testing::StartsWith("HTTP/1.1 200 "));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !TokenRequest->Listening(); }, 10000));
    EXPECT_EQ(Values->Rows(),
              (TSettingRows{{"Name", "Band"}, {"API token", "tok"}, {"Maximum intensity (%)", ""}}));

    ASSERT_TRUE(Close());
    EXPECT_EQ(Data.ReadDataFile("shockers.dat"), TwoShockersFile +
                                                     "\r\n[neck]\r\nType=OpenShock\r\nName=Neck\r\n"
                                                     "Token=Second\r\nShockerId=" +
                                                     ShockerGuid +
                                                     "\r\nServer=https://api.shock.example.org\r\n");
}

} // namespace
