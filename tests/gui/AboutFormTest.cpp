// Help > About Nudgekit: the box the menu item opens, with the version, the licence, every component and
// its licence, and Qt's own About box behind its button.
#include "app/NudgekitWindow.h"
#include "gui/AboutComponents.h"
#include "support/TempDataFolder.h"
#include "support/qt/DialogTestHelpers.h"

#include <QAction>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeWidget>

#include <gmock/gmock.h>

#include <map>
#include <string>

namespace {

TEST(AboutFormTest, ShowsVersionLicenceComponentsAndAboutQt) {
    TTempDataFolder DataFolder;
    DataFolder.WriteDataFile("settings.dat", "[General]\r\nShowWelcomeMessage=0\r\n");
    TNudgekitWindow Window;

    bool Shown = false, QtShown = false;
    WhenModalShows([&](QDialog& About) {
        Shown = true;
        EXPECT_EQ(About.windowTitle(), "About Nudgekit");
        EXPECT_EQ(Find<QLabel>(&About, "VersionLabel")->text(), QString("Nudgekit ") + PROJECT_VERSION);
        const QString Licence = Find<QLabel>(&About, "LicenceLabel")->text();
        EXPECT_TRUE(
            Licence.contains("GNU General Public License, version 3 or (at your option) any later version"))
            << Licence.toStdString();
        EXPECT_TRUE(Licence.contains("GPL-3.0-or-later"));

        std::map<std::string, std::pair<std::string, std::string>> Rows;
        const auto* List = Find<QTreeWidget>(&About, "ComponentsList");
        for (int Row = 0; Row < List->topLevelItemCount(); ++Row) {
            const QTreeWidgetItem* Item = List->topLevelItem(Row);
            Rows[Item->text(0).toStdString()] = {Item->text(1).toStdString(), Item->text(2).toStdString()};
        }
        EXPECT_EQ(Rows.size(), AboutComponents().size());
        EXPECT_EQ(Rows["Qt"], std::make_pair(std::string(qVersion()), std::string("LGPL-3.0-only")));
        EXPECT_THAT(Rows["OpenSSL"].first, testing::StartsWith("3."));
        EXPECT_EQ(Rows["OpenSSL"].second, "Apache-2.0");
        EXPECT_EQ(Rows["Boost (Asio, Beast)"].second, "BSL-1.0");
        EXPECT_EQ(Rows["JSON for Modern C++ (nlohmann/json)"].second, "MIT");
        for (const auto& [Name, VersionAndLicence] : Rows)
            EXPECT_FALSE(VersionAndLicence.second.empty()) << Name;

        // Qt's own box, in front of this one.
        WhenModalShows([&](QDialog& AboutQt) {
            QtShown = qobject_cast<QMessageBox*>(&AboutQt) && AboutQt.windowTitle() == "About Qt";
            AboutQt.reject();
        });
        Find<QPushButton>(&About, "AboutQtButton")->click();
        Find<QPushButton>(&About, "CloseButton")->click();
    });
    Find<QAction>(&Window, "AboutMenuItem")->trigger();
    EXPECT_TRUE(Shown);
    EXPECT_TRUE(QtShown);
}

} // namespace
