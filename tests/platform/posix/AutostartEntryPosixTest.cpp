#include "platform/AutostartEntry.h"
#include "platform/posix/DesktopEntryText.h"
#include "support/ErrorOf.h"
#include "support/TempDataFolder.h"

#include <gmock/gmock.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

#include <sys/stat.h>

namespace {

std::string FileText(const std::filesystem::path& Path) {
    std::ifstream File(Path, std::ios::binary);
    std::ostringstream Text;
    Text << File.rdbuf();
    return Text.str();
}

unsigned FolderMode(const std::filesystem::path& Folder) {
    struct stat Status {};
    stat(Folder.c_str(), &Status);
    return Status.st_mode & 0777;
}

// What desktop-file-validate says against Text; empty when it has no complaint or is not installed.
std::string ValidatorComplaints(const std::string& Text) {
    char Name[] = "/tmp/nudgekit-entry-XXXXXX.desktop";
    const int File = mkstemps(Name, 8);
    if (File < 0)
        return "no temporary file";
    [[maybe_unused]] const auto Written = write(File, Text.data(), Text.size());
    close(File);
    std::string Output;
    if (FILE* Pipe = popen(("desktop-file-validate " + std::string(Name) + " 2>&1").c_str(), "r")) {
        char Buffer[256];
        while (std::fgets(Buffer, sizeof Buffer, Pipe))
            Output += Buffer;
        pclose(Pipe);
    }
    std::remove(Name);
    return Output.find("not found") != std::string::npos ? "" : Output;
}

TEST(AutostartEntry, IsADesktopFileInTheAutostartFolderThatStartsThisProgramMinimized) {
    TTempDataFolder Data;
    const std::filesystem::path File = Data.Root() / "autostart" / "nudgekit.desktop";
    const TAutostartEntry Entry;
    EXPECT_FALSE(Entry.Exists());
    EXPECT_NO_THROW(Entry.Remove());

    // A folder made for the entry is private; one that is there, the desktop's, keeps its mode.
    Entry.Create();
    EXPECT_EQ(FolderMode(File.parent_path()), 0700u);
    std::filesystem::permissions(File.parent_path(), static_cast<std::filesystem::perms>(0755));
    Entry.Create();
    EXPECT_EQ(FolderMode(File.parent_path()), 0755u);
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

// An entry naming a file that is gone would start nothing at login, and an entry of another copy is not this
// program's: the Options dialog's box shows it unticked.
TEST(AutostartEntry, RefusesAProgramFileThatIsGoneAndCountsOnlyAnEntryNamingThisOne) {
    TTempDataFolder Data;
    const std::filesystem::path Bin = Data.Root() / "bin";
    std::filesystem::create_directories(Bin);
    const std::string Program = (Bin / "nudgekit").string();
    const std::string Other = (Bin / "other-nudgekit").string();
    std::ofstream(Program) << "program";
    std::ofstream(Other) << "program";

    const struct {
        const char* Name;
        std::string Named; // as the system names the running program
        std::string Gone;  // the path the refusal names; empty when the entry is made
    } Made[] = {
        {"ReplacedByAnUpdate", Program + " (deleted)", Program},
        {"Removed", (Data.Root() / "gone" / "nudgekit").string(),
         (Data.Root() / "gone" / "nudgekit").string()},
        {"AFolder", Bin.string(), Bin.string()},
        {"There", Program, ""},
    };
    for (const auto& Case : Made) {
        SCOPED_TRACE(Case.Name);
        const TAutostartEntry Entry("nudgekit", Case.Named);
        Entry.Remove();
        EXPECT_EQ(ErrorOf([&] { Entry.Create(); }),
                  Case.Gone.empty() ? "(no error)" : ProgramFileGoneMessage(Case.Gone));
        EXPECT_EQ(Entry.Exists(), Case.Gone.empty());
    }

    // The entry now starts Program.
    const struct {
        const char* Name;
        std::string Running;
        bool Ours;
    } Read[] = {
        {"ThisProgram", Program, true},
        {"ReplacedInPlaceByAnUpdate", Program + " (deleted)", true},
        {"ACopyElsewhere", Other, false},
    };
    for (const auto& Case : Read) {
        SCOPED_TRACE(Case.Name);
        EXPECT_EQ(TAutostartEntry("nudgekit", Case.Running).NamesThisProgram(), Case.Ours);
    }
    std::filesystem::remove(Program);
    EXPECT_FALSE(TAutostartEntry("nudgekit", Program).NamesThisProgram()) << "a file that is gone";
    TAutostartEntry("nudgekit").Remove();
    EXPECT_FALSE(TAutostartEntry("nudgekit", Other).NamesThisProgram()) << "no entry";
}

// Every path the entry can name is written so that the desktop reads back exactly that path; one it cannot
// name is refused with a sentence, never written in a form that starts another file.
TEST(DesktopEntryText, NamesHostilePathsExactlyOrRefusesThem) {
    struct TCase {
        std::string Path;
        bool Refused;
    };
    const TCase Cases[] = {
        {"/opt/My Apps/nudgekit", false},
        {"/opt/say \"hi\"/nudgekit", false},
        {"/opt/back\\slash\\nudgekit", false},
        {"/opt/$HOME/nudgekit", false},
        {"/opt/`id`/nudgekit", false},
        {"/opt/100%/%f/nudgekit", false},
        {"/opt/caf\xc3\xa9 'n' ;&|<>*?#()~/nudgekit", false},
        {"/opt/a\tb/nudgekit", true},
        {"/opt/a\nb/nudgekit", true},
        {"/opt/a\rb/nudgekit", true},
        {"/opt/a\x1b[31m/nudgekit", true},
        {"/opt/a\x7f/nudgekit", true},
        {"/opt/\xff\xfe/nudgekit", true},
        {"/opt/\xc3(/nudgekit", true},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(testing::PrintToString(Case.Path));
        if (Case.Refused) {
            EXPECT_THROW(AutostartDesktopEntryText(Case.Path), std::runtime_error);
            continue;
        }
        const std::string Text = AutostartDesktopEntryText(Case.Path);
        EXPECT_EQ(ValidatorComplaints(Text), "");
        EXPECT_EQ(DesktopEntryExecArguments(Text), (std::vector<std::string>{Case.Path, "--minimized"}));
    }
}

TEST(DesktopEntryText, ReadsTheExecKeyAsTheDesktopDoes) {
    using TArguments = std::optional<std::vector<std::string>>;
    // The value is unescaped first: "\s" is a blank that separates.
    EXPECT_EQ(DesktopEntryExecArguments("[Other]\nExec=a\n[Desktop Entry]\nExec = \"x y\"  z\\sw %%\n"),
              (TArguments{{"x y", "z", "w", "%"}}));
    EXPECT_EQ(DesktopEntryExecArguments("[Desktop Entry]\nName=a\n"), std::nullopt);
    // What a line break once became: a blank that splits the path in two.
    EXPECT_EQ(DesktopEntryExecArguments("[Desktop Entry]\nExec=\"/a b/nk\" --minimized\n"),
              (TArguments{{"/a b/nk", "--minimized"}}));
    for (const char* Broken : {"\"open", "a\\tb", "%f", "\"a$b\"", "a;b", "\"a\\\\qb\""})
        EXPECT_EQ(DesktopEntryExecArguments(std::string("[Desktop Entry]\nExec=") + Broken + "\n"),
                  std::nullopt)
            << Broken;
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
