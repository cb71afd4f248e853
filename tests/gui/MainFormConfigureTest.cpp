#include "support/qt/DialogTestHelpers.h"

#include "app/NudgekitWindow.h"
#include "gui/MainForm.h"
#include "gui/MessageBoxes.h"
#include "gui/ValueListEditor.h"
#include "support/TempDataFolder.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

const std::string ThreeShockers = "[a]\r\nType=Pavlok\r\nName=A\r\nApiToken=ta\r\n\r\n"
                                  "[b]\r\nType=Pavlok\r\nName=B\r\nApiToken=tb\r\n\r\n"
                                  "[c]\r\nType=PiShock\r\nName=C\r\nUsername=u\r\nApiKey=k\r\n"
                                  "UserId=1\r\nClientId=2\r\nShockerId=3\r\n";

class MainFormConfigureTest : public testing::Test {
protected:
    MainFormConfigureTest() {
        // The first-run welcome is not what these tests are about.
        Data.WriteDataFile("settings.dat", "[General]\r\nShowWelcomeMessage=0\r\n");
    }

    void OpenWindow(const std::string& ShockerFile) {
        Data.WriteDataFile("shockers.dat", ShockerFile);
        Window = std::make_unique<TNudgekitWindow>();
        Window->show();
        ShockerComboBox = Find<QComboBox>(Window.get(), "ShockerComboBox");
    }

    // Opens the configure dialog from the window's button, lets Edit work on it, then closes it.
    void Configure(const std::function<void(QDialog&)>& Edit) {
        WhenModalShows([&Edit](QDialog& Dialog) {
            Edit(Dialog);
            Dialog.close();
            if (Dialog.isVisible()) {
                ADD_FAILURE() << "the configure dialog refused to close";
                Dialog.done(QDialog::Rejected);
            }
        });
        QTest::mouseClick(Find<QPushButton>(Window.get(), "ConfigureShockersButton"), Qt::LeftButton);
    }

    QStringList ComboItems() const {
        QStringList Items;
        for (int Index = 0; Index < ShockerComboBox->count(); ++Index)
            Items << ShockerComboBox->itemText(Index);
        return Items;
    }

    TTempDataFolder Data;
    TMessageBoxScript Boxes;
    std::unique_ptr<TMainForm> Window;
    QComboBox* ShockerComboBox = nullptr;
};

void RemoveShocker(QDialog& Dialog, TMessageBoxScript& Boxes, int Index) {
    Find<QListWidget>(&Dialog, "ShockerListBox")->setCurrentRow(Index);
    Boxes.AnswerNextConfirmation(true);
    QTest::mouseClick(Find<QPushButton>(&Dialog, "RemoveButton"), Qt::LeftButton);
}

TEST_F(MainFormConfigureTest, TheSelectionFollowsTheShockerById) {
    OpenWindow(ThreeShockers);
    ShockerComboBox->setCurrentIndex(1);

    // Renamed: still selected under its new name.
    Configure([](QDialog& Dialog) {
        auto* Values = Find<TValueListEditor>(&Dialog, "SettingsValueListEditor");
        Find<QListWidget>(&Dialog, "ShockerListBox")->setCurrentRow(1);
        QLineEdit* Editor = OpenValueEditor(*Values, "Name");
        Editor->end(false);
        QTest::keyClicks(Editor, "ee");
    });
    EXPECT_EQ(ComboItems(), QStringList({"A", "Bee", "C"}));
    EXPECT_EQ(ShockerComboBox->currentIndex(), 1);

    // Moved: the shocker before it is gone, so it is now first.
    Configure([this](QDialog& Dialog) { RemoveShocker(Dialog, Boxes, 0); });
    EXPECT_EQ(ComboItems(), QStringList({"Bee", "C"}));
    EXPECT_EQ(ShockerComboBox->currentIndex(), 0);

    ShockerComboBox->setCurrentIndex(1);
    // Removed: the first shocker is selected.
    Configure([this](QDialog& Dialog) { RemoveShocker(Dialog, Boxes, 1); });
    EXPECT_EQ(ComboItems(), QStringList({"Bee"}));
    EXPECT_EQ(ShockerComboBox->currentIndex(), 0);

    // None left: nothing is selected.
    Configure([this](QDialog& Dialog) { RemoveShocker(Dialog, Boxes, 0); });
    EXPECT_EQ(ComboItems(), QStringList());
    EXPECT_EQ(ShockerComboBox->currentIndex(), -1);
    EXPECT_EQ(Data.ReadDataFile("shockers.dat"), "");
}

TEST_F(MainFormConfigureTest, TheDialogRewritesTheFileInItsOwnFormKeepingOnlyTheMark) {
    // Hand-edited: comments, blanks around "=", keys out of order, an unknown model, an extra key, a
    // lower-case model id and LF line ends. None of it survives except the byte-order mark.
    const std::string HandWritten = "; my shockers\n"
                                    "[c]\nShockerId = 3\nClientId=2\nUserId=1\nApiKey=k\nUsername=u\n"
                                    "Name=C\nType=PiShock\n\n"
                                    "[zzz]\nType=Unknown\nName=Skipped\n"
                                    "[a]\n; token below\nApiToken=ta\nExtra=1\ntype= pavlok \nName=A\n";
    const std::string Written = "[c]\r\nType=PiShock\r\nName=C\r\nUsername=u\r\nApiKey=k\r\n"
                                "UserId=1\r\nClientId=2\r\nShockerId=3\r\n\r\n"
                                "[a]\r\nType=Pavlok\r\nName=A\r\nApiToken=ta\r\n";
    const std::string Mark = "\xEF\xBB\xBF";
    for (const std::string& Prefix : {std::string(), Mark}) {
        OpenWindow(Prefix + HandWritten);
        Configure([](QDialog&) {});
        EXPECT_EQ(Data.ReadDataFile("shockers.dat"), Prefix + Written)
            << (Prefix.empty() ? "no mark" : "mark");
        EXPECT_EQ(ComboItems(), QStringList({"C", "A"}));
    }
}

TEST_F(MainFormConfigureTest, AFileOfPavlokAndPiShockShockersIsRewrittenByteForByte) {
    OpenWindow(ThreeShockers);
    Configure([](QDialog& Dialog) {
        // Showing each shocker's rows must leave them as they were.
        for (int Row : {2, 1, 0})
            Find<QListWidget>(&Dialog, "ShockerListBox")->setCurrentRow(Row);
    });
    EXPECT_EQ(Data.ReadDataFile("shockers.dat"), ThreeShockers);
}

TEST_F(MainFormConfigureTest, AnUnreadableFileIsReportedAndNoDialogShows) {
    OpenWindow(ThreeShockers);
    ShockerComboBox->setCurrentIndex(2);
    // A folder in the file's place: it exists but cannot be read as a file.
    std::filesystem::remove(Data.DataFile("shockers.dat"));
    std::filesystem::create_directory(Data.DataFile("shockers.dat"));
    QTimer::singleShot(0, [] {
        if (auto* Dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            ADD_FAILURE() << "a dialog opened on a file that could not be read";
            Dialog->done(QDialog::Rejected);
        }
    });
    QTest::mouseClick(Find<QPushButton>(Window.get(), "ConfigureShockersButton"), Qt::LeftButton);
    ASSERT_EQ(Boxes.Shown.size(), 1u);
    EXPECT_EQ(Boxes.Shown[0].Kind, mbError);
    EXPECT_TRUE(Boxes.Shown[0].Text.startsWith("Unable to open file")) << Boxes.Shown[0].Text.toStdString();
    EXPECT_EQ(ComboItems(), QStringList({"A", "B", "C"}));
    EXPECT_EQ(ShockerComboBox->currentIndex(), 2);
    QCoreApplication::processEvents(); // runs the check queued above while no dialog is showing
}

} // namespace
