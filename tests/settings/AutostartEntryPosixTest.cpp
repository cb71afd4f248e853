#include "settings/AutostartEntry.h"
#include "settings/DesktopEntryText.h"
#include "support/TempDataFolder.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

std::string FileText(const std::filesystem::path& Path) {
    std::ifstream File(Path, std::ios::binary);
    std::ostringstream Text;
    Text << File.rdbuf();
    return Text.str();
}

TEST(AutostartEntry, IsADesktopFileInTheAutostartFolderThatStartsThisProgramMinimized) {
    TTempDataFolder Data;
    const std::filesystem::path File = Data.Root() / "autostart" / "nudgekit.desktop";
    const TAutostartEntry Entry;
    EXPECT_FALSE(Entry.Exists());
    EXPECT_NO_THROW(Entry.Remove());

    Entry.Create();
    EXPECT_TRUE(Entry.Exists());
    const std::string Program = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string Text = FileText(File);
    EXPECT_THAT(Text, testing::StartsWith("[Desktop Entry]\nType=Application\nName=Nudgekit\n"));
    EXPECT_THAT(Text, testing::HasSubstr("\nExec=\"" + Program + "\" --minimized\n"));

    // Made again over one the user edited, and gone at Remove, whatever is in it.
    std::ofstream(File) << "[Desktop Entry]\nExec=other\nHidden=true\n";
    Entry.Create();
    EXPECT_EQ(FileText(File), Text);
    Entry.Remove();
    EXPECT_FALSE(std::filesystem::exists(File));
    EXPECT_FALSE(Entry.Exists());
}

TEST(DesktopEntryText, QuotesAndEscapesTheProgramPathTwice) {
    struct TCase {
        const char* Path;
        const char* Argument; // as the Exec key takes it
        const char* Line;     // as it stands in the file
    };
    const TCase Cases[] = {
        {"/usr/bin/nudgekit", R"("/usr/bin/nudgekit")", R"(Exec="/usr/bin/nudgekit" --minimized)"},
        {"/opt/My Apps/nudgekit", R"("/opt/My Apps/nudgekit")",
         R"(Exec="/opt/My Apps/nudgekit" --minimized)"},
        {"/home/a$b/`x`/100%/nk", R"("/home/a\$b/\`x\`/100%%/nk")",
         R"(Exec="/home/a\\$b/\\`x\\`/100%%/nk" --minimized)"},
        {R"(/odd"name\nk)", R"("/odd\"name\\nk")", R"(Exec="/odd\\"name\\\\nk" --minimized)"},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Path);
        EXPECT_EQ(DesktopExecArgument(Case.Path), Case.Argument);
        EXPECT_THAT(AutostartDesktopEntryText(Case.Path),
                    testing::HasSubstr(std::string("\n") + Case.Line + "\n"));
    }
}

} // namespace
