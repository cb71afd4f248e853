#include "support/qt/DialogTestHelpers.h"

#include "gui/AddShockerForm.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <string>

namespace {

class AddShockerFormTest : public testing::Test {
protected:
    AddShockerFormTest() { Form.show(); }

    TAddShockerForm Form{nullptr};
    QComboBox* DeviceModelComboBox = Find<QComboBox>(&Form, "DeviceModelComboBox");
    QLineEdit* NameEdit = Find<QLineEdit>(&Form, "NameEdit");
    QPushButton* OKButton = Find<QPushButton>(&Form, "OKButton");
};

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

} // namespace
