#include "platform/AutostartEntry.h"

#include "platform/DataFilePath.h"
#include "platform/WholeFile.h"
#include "platform/posix/DesktopEntryText.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Computed afresh, like the data folder: XDG_CONFIG_HOME may change while the program runs (tests do).
std::string EntryPath(const std::string& Name) {
    return JoinPathParts({GetDataRootPath(), "autostart", Name + ".desktop"}, '/');
}

constexpr std::string_view DeletedMark = " (deleted)";

// The path the program file was started from, without the mark the system adds once it is gone.
std::string WithoutDeletedMark(const std::string& Program) {
    return Program.ends_with(DeletedMark) ? Program.substr(0, Program.size() - DeletedMark.size()) : Program;
}

bool IsProgramFile(const std::string& Path) {
    struct stat Status {};
    return stat(Path.c_str(), &Status) == 0 && S_ISREG(Status.st_mode);
}

std::string RunningExecutable() {
    std::error_code Error;
    std::filesystem::path Path = std::filesystem::read_symlink("/proc/self/exe", Error);
    if (Error)
        throw std::runtime_error("Nudgekit cannot find its own program file: " + Error.message() + ".");
    return Path.string();
}

// Replaces the file at Path with Text through a temporary file and a rename. Unlike a data file, the entry
// lives in the desktop's folder, which keeps its mode (others read it to start us); only folders missing
// on the way are made, private to the user as the desktop's rules ask.
void WriteEntry(const std::string& Path, const std::string& Text) {
    const std::string Folder = Path.substr(0, Path.rfind('/') + 1);
    for (std::size_t End = Folder.find('/', 1); End != std::string::npos; End = Folder.find('/', End + 1))
        mkdir(Folder.substr(0, End).c_str(), 0700);
    std::error_code Ignored;
    if (!std::filesystem::is_directory(Folder, Ignored))
        throw std::runtime_error(CreateFolderErrorMessage(Folder));
    std::string Temporary = Folder + ".nudgekit.desktop.XXXXXX";
    const int File = mkostemp(Temporary.data(), O_CLOEXEC);
    if (File < 0)
        throw std::runtime_error(CreateFileErrorMessage(Path, std::strerror(errno)));
    int Error = 0;
    for (std::size_t Done = 0; Done < Text.size() && Error == 0;) {
        const ssize_t Written = write(File, Text.data() + Done, Text.size() - Done);
        if (Written < 0 && errno != EINTR)
            Error = errno;
        else if (Written > 0)
            Done += static_cast<std::size_t>(Written);
    }
    if (Error == 0 && fsync(File) != 0)
        Error = errno;
    if (close(File) != 0 && Error == 0)
        Error = errno;
    if (Error == 0 && rename(Temporary.c_str(), Path.c_str()) != 0)
        Error = errno;
    if (Error != 0) {
        unlink(Temporary.c_str());
        throw std::runtime_error(CreateFileErrorMessage(Path, std::strerror(Error)));
    }
}

} // namespace

TAutostartEntry::TAutostartEntry() : Name("nudgekit") {}

TAutostartEntry::TAutostartEntry(std::string Name) : Name(std::move(Name)) {}

TAutostartEntry::TAutostartEntry(std::string Name, std::string Program)
    : Name(std::move(Name)), Program(std::move(Program)) {}

std::string TAutostartEntry::ProgramFile() const {
    return Program ? *Program : RunningExecutable();
}

bool TAutostartEntry::Exists() const {
    std::error_code Ignored;
    return std::filesystem::exists(EntryPath(Name), Ignored);
}

bool TAutostartEntry::NamesThisProgram() const {
    std::optional<std::string> Text;
    try {
        Text = ReadWholeFile(EntryPath(Name));
    } catch (const std::exception&) {
        return false;
    }
    const auto Arguments = Text ? DesktopEntryExecArguments(*Text) : std::nullopt;
    // The file an update put in place of the running one is this program too.
    const std::string Program = WithoutDeletedMark(ProgramFile());
    if (!Arguments || Arguments->empty() || !IsProgramFile(Program))
        return false;
    // Another name of the same file (a link) starts it too.
    std::error_code Ignored;
    return Arguments->front() == Program || std::filesystem::equivalent(Arguments->front(), Program, Ignored);
}

void TAutostartEntry::Create() const {
    const std::string Named = ProgramFile();
    // A package update replaces the file under a running program: an entry naming "<path> (deleted)"
    // would start nothing.
    if (Named.ends_with(DeletedMark) || !IsProgramFile(Named))
        throw std::runtime_error(ProgramFileGoneMessage(WithoutDeletedMark(Named)));
    const std::string Program = Named;
    const std::string Path = EntryPath(Name);
    WriteEntry(Path, AutostartDesktopEntryText(Program));
    // Read back as the desktop reads it: an entry that would start anything else is not left behind.
    const std::optional<std::string> Written = ReadWholeFile(Path);
    const std::vector<std::string> Expected = {Program, "--minimized"};
    if (!Written || DesktopEntryExecArguments(*Written) != Expected) {
        unlink(Path.c_str());
        throw std::runtime_error("Nudgekit could not write a start-up entry that starts its program file "
                                 "exactly, so it does not start when you log in: \"" +
                                 Path + "\".");
    }
}

void TAutostartEntry::Remove() const {
    const std::string Path = EntryPath(Name);
    if (unlink(Path.c_str()) != 0 && errno != ENOENT)
        throw std::runtime_error("Unable to remove file \"" + Path + "\": " + std::strerror(errno) + ".");
}
