// The Rules dialog and its rule editor, driven by object name: it edits a list of stored rules and gives it
// back, reading and writing no file.
#include "gui/RulesForm.h"
#include "gui/MessageBoxes.h"
#include "support/qt/DialogTestHelpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

namespace {

const std::vector<TRuleShocker> Shockers{{"{A}", "Band"}, {"{B}", "Collar"}};

TStoredWatchRule Rule(const std::string& Name, std::vector<std::string> ShockerIds = {"{A}"}) {
    TStoredWatchRule Result;
    Result.Name = Name;
    Result.TitleSearchText = Name + " text";
    Result.ShockerIds = std::move(ShockerIds);
    return Result;
}

class RulesFormTest : public testing::Test {
protected:
    explicit RulesFormTest(std::vector<TStoredWatchRule> Others = {Rule("Evening"), Rule("Lunch")})
        : Form(TWatchRuleList(Rule("mine"), std::move(Others)), Shockers, nullptr) {
        Form.show();
    }

    QStringList ListItems() const {
        QStringList Items;
        for (int Row = 0; Row < ListBox->count(); ++Row)
            Items << ListBox->item(Row)->text();
        return Items;
    }

    void Select(int Row) { ListBox->setCurrentRow(Row, QItemSelectionModel::ClearAndSelect); }
    static void Click(QPushButton* Button) { QTest::mouseClick(Button, Qt::LeftButton); }

    // Replaces the text of the editor's line edit Name by typing.
    static void Type(QDialog& Editor, const char* Name, const QString& Text) {
        auto* Edit = Find<QLineEdit>(&Editor, Name);
        Edit->selectAll();
        QTest::keyClick(Edit, Qt::Key_Delete);
        QTest::keyClicks(Edit, Text);
    }

    std::vector<QString> ErrorTexts() const {
        std::vector<QString> Texts;
        for (const TShownMessageBox& Box : Boxes.Shown)
            if (Box.Kind == mbError)
                Texts.push_back(Box.Text);
        return Texts;
    }

    TMessageBoxScript Boxes;
    TRulesForm Form;
    QListWidget* ListBox = Find<QListWidget>(&Form, "RuleListBox");
    QPushButton* AddButton = Find<QPushButton>(&Form, "AddButton");
    QPushButton* EditButton = Find<QPushButton>(&Form, "EditButton");
    QPushButton* RemoveButton = Find<QPushButton>(&Form, "RemoveButton");
    QPushButton* UpButton = Find<QPushButton>(&Form, "UpButton");
    QPushButton* DownButton = Find<QPushButton>(&Form, "DownButton");
    QPushButton* TestButton = Find<QPushButton>(&Form, "TestButton");
    QPushButton* OKButton = Find<QPushButton>(&Form, "OKButton");
    QPushButton* CancelButton = Find<QPushButton>(&Form, "CancelButton");
};

TEST_F(RulesFormTest, TheMainWindowsRuleComesFirstAndStaysThere) {
    EXPECT_EQ(Form.windowTitle(), "Rules");
    EXPECT_EQ(ListItems(), QStringList({"Main window", "Evening", "Lunch"}));
    EXPECT_FALSE(ListBox->item(0)->flags() & Qt::ItemIsUserCheckable);
    EXPECT_EQ(ListBox->item(1)->checkState(), Qt::Checked);

    const auto States = [&] {
        return std::vector<bool>{EditButton->isEnabled(), RemoveButton->isEnabled(), UpButton->isEnabled(),
                                 DownButton->isEnabled(), TestButton->isEnabled()};
    };
    Select(0);
    EXPECT_EQ(States(), (std::vector<bool>{true, false, false, false, true}));
    Select(1);
    EXPECT_EQ(States(), (std::vector<bool>{true, true, false, true, true}));
    Select(2);
    EXPECT_EQ(States(), (std::vector<bool>{true, true, true, false, true}));

    // Moving, switching off and removing, each through its control.
    Click(UpButton);
    EXPECT_EQ(ListItems(), QStringList({"Main window", "Lunch", "Evening"}));
    EXPECT_EQ(ListBox->currentRow(), 1);
    ListBox->item(1)->setCheckState(Qt::Unchecked);
    Click(DownButton);
    EXPECT_EQ(ListItems(), QStringList({"Main window", "Evening", "Lunch"}));
    EXPECT_EQ(ListBox->item(2)->checkState(), Qt::Unchecked);
    Boxes.AnswerNextConfirmation(false);
    Select(1);
    Click(RemoveButton);
    EXPECT_EQ(ListBox->count(), 3);
    Boxes.AnswerNextConfirmation(true);
    Click(RemoveButton);
    EXPECT_EQ(Boxes.Shown.back().Text, "Remove \"Evening\"?");
    EXPECT_EQ(ListItems(), QStringList({"Main window", "Lunch"}));

    Click(OKButton);
    EXPECT_EQ(Form.result(), QDialog::Accepted);
    ASSERT_EQ(Form.GetRules().OtherRules().size(), 1u);
    EXPECT_EQ(Form.GetRules().OtherRules()[0].Name, "Lunch");
    EXPECT_FALSE(Form.GetRules().OtherRules()[0].Enabled);
}

TEST_F(RulesFormTest, AddsARuleThatTheEditorChecksOnOKAndTheScheduleAsTyped) {
    WhenModalShows([](QDialog& Editor) {
        Type(Editor, "NameEdit", "Videos");
        Click(Find<QPushButton>(&Editor, "OKButton"));
        // A no-break space is a blank too: such a rule would find nothing.
        Type(Editor, "TitleSearchTextEdit", QString::fromUtf8(" \u00A0 "));
        Click(Find<QPushButton>(&Editor, "OKButton"));
        Type(Editor, "TitleSearchTextEdit", "YouTube");
        Find<QComboBox>(&Editor, "StimulusTypeComboBox")->setCurrentIndex(stZap);
        Find<QSpinBox>(&Editor, "IntensitySpinEdit")->setValue(55);
        Click(Find<QPushButton>(&Editor, "OKButton"));
        Find<QListWidget>(&Editor, "ShockersListBox")->item(1)->setCheckState(Qt::Checked);

        auto* ErrorLabel = Find<QLabel>(&Editor, "ScheduleErrorLabel");
        EXPECT_FALSE(ErrorLabel->isVisible());
        Type(Editor, "ScheduleEdit", "Mon,Fri 20:00-25:00");
        EXPECT_TRUE(ErrorLabel->isVisible());
        EXPECT_EQ(ErrorLabel->text(),
                  "The span \"Mon,Fri 20:00-25:00\" ends at \"25:00\", which is not a time "
                  "of day from 00:00 to 24:00.");
        Click(Find<QPushButton>(&Editor, "OKButton"));
        EXPECT_TRUE(Editor.isVisible());
        Type(Editor, "ScheduleEdit", "Mon,Fri 20:00-23:00");
        EXPECT_FALSE(ErrorLabel->isVisible());
        Click(Find<QPushButton>(&Editor, "OKButton"));
    });
    Click(AddButton);
    EXPECT_EQ(ErrorTexts(),
              (std::vector<QString>{
                  "The rule \"Videos\" needs a text to find.",
                  "The rule \"Videos\" needs a text to find: blanks alone find nothing.",
                  "The rule \"Videos\" needs at least one shocker.",
                  "The schedule of the rule \"Videos\" cannot be used. The span \"Mon,Fri "
                  "20:00-25:00\" ends at \"25:00\", which is not a time of day from 00:00 to 24:00.",
              }));
    EXPECT_EQ(ListItems(), QStringList({"Main window", "Evening", "Lunch", "Videos  (Mon,Fri 20:00-23:00)"}));
    EXPECT_EQ(ListBox->currentRow(), 3);

    TStoredWatchRule Expected;
    Expected.Name = "Videos";
    Expected.TitleSearchText = "YouTube";
    Expected.StimulusType = stZap;
    Expected.Intensity = 55;
    Expected.ShockerIds = {"{B}"};
    Expected.Schedule = "Mon,Fri 20:00-23:00";
    EXPECT_EQ(Form.GetRules()[3], Expected);
}

TEST_F(RulesFormTest, OnlyTheScheduleOfTheMainWindowsRuleIsEditedHere) {
    Select(0);
    WhenModalShows([](QDialog& Editor) {
        for (const char* Name : {"NameEdit", "TitleSearchTextEdit", "StimulusTypeComboBox",
                                 "IntensitySpinEdit", "ShockersListBox", "EnabledCheckBox"})
            EXPECT_FALSE(Find<QWidget>(&Editor, Name)->isEnabled()) << Name;
        EXPECT_EQ(Find<QLineEdit>(&Editor, "TitleSearchTextEdit")->text(), "mine text");
        Type(Editor, "ScheduleEdit", "Sat,Sun 10:00-02:00");
        Click(Find<QPushButton>(&Editor, "OKButton"));
    });
    Click(EditButton);
    EXPECT_EQ(ListItems().front(), "Main window  (Sat,Sun 10:00-02:00)");
    EXPECT_EQ(Form.GetRules().MainRule().Schedule, "Sat,Sun 10:00-02:00");
    EXPECT_EQ(Form.GetRules().MainRule().TitleSearchText, "mine text");

    // The test button hands the selected rule over as it is.
    std::vector<std::string> Tested;
    Form.SetTestHandler([&Tested](const TStoredWatchRule& Rule) { Tested.push_back(Rule.Name); });
    Click(TestButton);
    Select(2);
    Click(TestButton);
    EXPECT_EQ(Tested, (std::vector<std::string>{"Main window", "Lunch"}));
}

TEST_F(RulesFormTest, SaysAboveTheListWhichValuesInTheFileCannotBeUsed) {
    auto* Label = Find<QLabel>(&Form, "SettingsProblemLabel");
    EXPECT_FALSE(Label->isVisible());
    Form.ShowSettingsProblems(
        {"The rule \"Evening\": \"Intensity=15%\" in [Rule1] is not a whole number from 1 to "
         "100.",
         "The rule \"Lunch\": \"Enabled=no\" in [Rule2] is not 0 or 1."});
    EXPECT_TRUE(Label->isVisible());
    EXPECT_EQ(Label->text(),
              "Some values of the rules in the settings file cannot be used, so the rules show their "
              "defaults; OK leaves a value you do not change as the file has it. The rule "
              "\"Evening\": \"Intensity=15%\" in [Rule1] is not a whole number from 1 to 100. The "
              "rule \"Lunch\": \"Enabled=no\" in [Rule2] is not 0 or 1.");
    Form.ShowSettingsProblems({});
    EXPECT_FALSE(Label->isVisible());
}

class RulesFormWithAShockerTwiceTest : public RulesFormTest {
protected:
    RulesFormWithAShockerTwiceTest()
        : RulesFormTest({Rule("Evening"), Rule("Lunch", {"{A}", "{B}", "{A}"})}) {}
};

TEST_F(RulesFormWithAShockerTwiceTest, OKRefusesARuleThatNamesAShockerTwiceUntilItIsEdited) {
    Click(OKButton);
    EXPECT_TRUE(Form.isVisible());
    EXPECT_EQ(ErrorTexts(),
              std::vector<QString>{"The rule \"Lunch\" names the shocker \"Band\" twice; a rule "
                                   "sends each of its shockers one stimulus per match."});
    EXPECT_EQ(ListBox->currentRow(), 2);

    // The editor shows each shocker once, and gives it back once.
    WhenModalShows([](QDialog& Editor) {
        auto* Box = Find<QListWidget>(&Editor, "ShockersListBox");
        EXPECT_EQ(Box->item(0)->checkState(), Qt::Checked);
        EXPECT_EQ(Box->item(1)->checkState(), Qt::Checked);
        Click(Find<QPushButton>(&Editor, "OKButton"));
    });
    Click(EditButton);
    EXPECT_EQ(Form.GetRules()[2].ShockerIds, (std::vector<std::string>{"{A}", "{B}"}));
    Click(OKButton);
    EXPECT_EQ(Form.result(), QDialog::Accepted);
}

class RulesFormWithAGoneShockerTest : public RulesFormTest {
protected:
    RulesFormWithAGoneShockerTest() : RulesFormTest({Rule("Evening"), Rule("Lunch", {"{gone}"})}) {}
};

TEST_F(RulesFormWithAGoneShockerTest, OKNamesARuleThatCannotBeUsedAndCancelKeepsNothing) {
    Select(0);
    Click(OKButton);
    EXPECT_TRUE(Form.isVisible());
    EXPECT_EQ(ErrorTexts(), std::vector<QString>{
                                "The rule \"Lunch\" uses a shocker that is no longer in the shocker list."});
    EXPECT_EQ(ListBox->currentRow(), 2);

    // The editor shows the shockers there are; the rule works again once one is chosen.
    WhenModalShows([](QDialog& Editor) {
        auto* Box = Find<QListWidget>(&Editor, "ShockersListBox");
        EXPECT_EQ(Box->count(), 2);
        EXPECT_EQ(Box->item(0)->checkState(), Qt::Unchecked);
        Box->item(0)->setCheckState(Qt::Checked);
        Click(Find<QPushButton>(&Editor, "OKButton"));
    });
    Click(EditButton);
    EXPECT_EQ(Form.GetRules()[2].ShockerIds, std::vector<std::string>{"{A}"});
    Click(CancelButton);
    EXPECT_EQ(Form.result(), QDialog::Rejected);
}

} // namespace
