#include "support/TempDataFolder.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

namespace {

void SetVariable(const char* Name, const std::string& Value) {
#ifdef _WIN32
    _putenv_s(Name, Value.c_str());
#else
    setenv(Name, Value.c_str(), 1);
#endif
}

void RestoreVariable(const char* Name, bool Had, const std::string& Value) {
    if (Had) {
        SetVariable(Name, Value);
        return;
    }
#ifdef _WIN32
    _putenv_s(Name, "");
#else
    unsetenv(Name);
#endif
}

bool ReadVariable(const char* Name, std::string& Value) {
    const char* Raw = std::getenv(Name);
    Value = Raw ? Raw : "";
    return Raw != nullptr;
}

} // namespace

TTempDataFolder::TTempDataFolder() {
    std::random_device Random;
    RootPath = std::filesystem::temp_directory_path() /
               ("nudgekit-test-" + std::to_string(Random()) + "-" + std::to_string(Random()));
    std::filesystem::create_directories(RootPath);
    HadConfigHome = ReadVariable("XDG_CONFIG_HOME", OldConfigHome);
    HadAppData = ReadVariable("APPDATA", OldAppData);
    SetVariable("XDG_CONFIG_HOME", RootPath.string());
    SetVariable("APPDATA", RootPath.string());
}

TTempDataFolder::~TTempDataFolder() {
    RestoreVariable("XDG_CONFIG_HOME", HadConfigHome, OldConfigHome);
    RestoreVariable("APPDATA", HadAppData, OldAppData);
    std::error_code Ignored;
    std::filesystem::permissions(RootPath, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, Ignored);
    std::filesystem::remove_all(RootPath, Ignored);
}

void TTempDataFolder::WriteDataFile(const std::string& FileName, const std::string& Bytes) const {
    std::filesystem::create_directories(DataFolder());
    std::ofstream Out(DataFile(FileName), std::ios::binary | std::ios::trunc);
    Out.write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
    if (!Out)
        throw std::runtime_error("test fixture could not write " + FileName);
}

std::string TTempDataFolder::ReadDataFile(const std::string& FileName) const {
    std::ifstream In(DataFile(FileName), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
}
