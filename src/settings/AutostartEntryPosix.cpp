#include "settings/AutostartEntry.h"

#include "settings/DesktopEntryText.h"
#include "common/DataFilePath.h"
#include "common/WholeFile.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <unistd.h>

namespace {

// Computed afresh, like the data folder: XDG_CONFIG_HOME may change while the program runs (tests do).
std::string EntryPath(const std::string& Name) {
    return JoinPathParts({GetDataRootPath(), "autostart", Name + ".desktop"}, '/');
}

std::string RunningExecutable() {
    std::error_code Error;
    std::filesystem::path Path = std::filesystem::read_symlink("/proc/self/exe", Error);
    if (Error)
        throw std::runtime_error("Nudgekit cannot find its own program file: " + Error.message() + ".");
    return Path.string();
}

} // namespace

TAutostartEntry::TAutostartEntry() : Name("nudgekit") {}

TAutostartEntry::TAutostartEntry(std::string Name) : Name(std::move(Name)) {}

bool TAutostartEntry::Exists() const {
    std::error_code Ignored;
    return std::filesystem::exists(EntryPath(Name), Ignored);
}

void TAutostartEntry::Create() const {
    WriteWholeFileAtomically(EntryPath(Name), AutostartDesktopEntryText(RunningExecutable()));
}

void TAutostartEntry::Remove() const {
    const std::string Path = EntryPath(Name);
    if (unlink(Path.c_str()) != 0 && errno != ENOENT)
        throw std::runtime_error("Unable to remove file \"" + Path + "\": " + std::strerror(errno) + ".");
}
