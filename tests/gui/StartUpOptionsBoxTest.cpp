#include "gui/StartUpOptionsBox.h"
#include "platform/AutostartEntry.h"
#include "settings/Settings.h"
#include "support/TempDataFolder.h"

#include <QCheckBox>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

QCheckBox* Find(const QObject* Root, const char* Name) {
    QCheckBox* Found = Root->findChild<QCheckBox*>(Name);
    if (!Found)
        ADD_FAILURE() << "no " << Name;
    return Found;
}

// The box's entry is the program's own; this puts back what the machine had before.
class TAutostartEntryKeeper {
public:
    TAutostartEntryKeeper() : Existed(TAutostartEntry().Exists()) {}
    ~TAutostartEntryKeeper() {
        if (Existed)
            TAutostartEntry().Create();
        else
            TAutostartEntry().Remove();
    }
    TAutostartEntryKeeper(const TAutostartEntryKeeper&) = delete;
    TAutostartEntryKeeper& operator=(const TAutostartEntryKeeper&) = delete;

private:
    const bool Existed;
};

TEST(StartUpOptionsBox, ShowsAndChangesTheSettingAndTheSystemsEntry) {
    TTempDataFolder Data;
    TAutostartEntryKeeper Keeper;
    TAutostartEntry().Remove();
    Data.WriteDataFile("settings.dat", "[StartUp]\r\nStartWatching=1\r\n");

    TStartUpOptionsBox Box;
    EXPECT_EQ(Find(&Box, "StartWatchingCheckBox")->text(), "Start watching when Nudgekit starts");
    EXPECT_EQ(Find(&Box, "StartAtLoginCheckBox")->text(), "Start Nudgekit when I log in");
    {
        TSettings Settings;
        Box.Load(Settings);
        EXPECT_TRUE(Find(&Box, "StartWatchingCheckBox")->isChecked());
        EXPECT_FALSE(Find(&Box, "StartAtLoginCheckBox")->isChecked());

        Find(&Box, "StartWatchingCheckBox")->setChecked(false);
        Find(&Box, "StartAtLoginCheckBox")->setChecked(true);
        Box.Save(Settings);
        EXPECT_TRUE(TAutostartEntry().Exists());
    }
    EXPECT_EQ(Data.ReadDataFile("settings.dat"), "[StartUp]\r\nStartWatching=0\r\n");

    // The box shows the entry as the system has it, not as it was last saved.
    TAutostartEntry().Remove();
    {
        TSettings Settings;
        Box.Load(Settings);
        EXPECT_FALSE(Find(&Box, "StartWatchingCheckBox")->isChecked());
        EXPECT_FALSE(Find(&Box, "StartAtLoginCheckBox")->isChecked());
    }
    TAutostartEntry().Create();
    {
        TSettings Settings;
        Box.Load(Settings);
        EXPECT_TRUE(Find(&Box, "StartAtLoginCheckBox")->isChecked());
        Find(&Box, "StartAtLoginCheckBox")->setChecked(false);
        Box.Save(Settings);
        EXPECT_FALSE(TAutostartEntry().Exists());
    }
}

TEST(StartUpOptionsBox, AnEntryOfAnotherProgramFileShowsUntickedAndTickingReplacesIt) {
    // Left by a copy in another folder, or naming a file an update removed: it starts nothing of ours.
    TTempDataFolder Data;
    TAutostartEntryKeeper Keeper;
    const std::filesystem::path File = Data.Root() / "autostart" / "nudgekit.desktop";
    std::filesystem::create_directories(File.parent_path());
    const std::string Stale = "[Desktop Entry]\nType=Application\nExec=\"/nowhere/nudgekit\" --minimized\n";
    std::ofstream(File) << Stale;

    TStartUpOptionsBox Box;
    TSettings Settings;
    Box.Load(Settings);
    EXPECT_FALSE(Find(&Box, "StartAtLoginCheckBox")->isChecked());
    // Left as it is while the box is not changed.
    Box.Save(Settings);
    std::ifstream Kept(File);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(Kept), {}), Stale);

    Find(&Box, "StartAtLoginCheckBox")->setChecked(true);
    Box.Save(Settings);
    EXPECT_TRUE(TAutostartEntry().NamesThisProgram());
    Box.Load(Settings);
    EXPECT_TRUE(Find(&Box, "StartAtLoginCheckBox")->isChecked());
}

} // namespace
