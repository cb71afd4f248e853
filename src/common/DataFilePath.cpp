#include "common/DataFilePath.h"

#include <cstdlib>
#include <stdexcept>

#ifdef _WIN32
#include "common/TextEncoding.h"

#include <cwchar>
#endif

namespace {

bool IsSeparator(char C) {
    return C == '\\' || C == '/';
}

#ifdef _WIN32
// The narrow environment is in the ANSI code page; paths are UTF-8 text everywhere else in the program.
std::string EnvironmentValue(const wchar_t* Name) {
    const wchar_t* Value = _wgetenv(Name);
    if (!Value)
        return {};
    const std::wstring_view Wide(Value);
    return Utf16ToUtf8(std::u16string(Wide.begin(), Wide.end()));
}
#else
std::string EnvironmentValue(const char* Name) {
    const char* Value = std::getenv(Name);
    return Value ? std::string(Value) : std::string();
}
#endif

#ifdef _WIN32
constexpr char Separator = '\\';
std::string DataRoot() {
    return EnvironmentValue(L"APPDATA");
}
#else
constexpr char Separator = '/';
// The XDG rules: an empty or relative XDG_CONFIG_HOME is to be ignored. Without a home folder there is no
// place for the files at all; "/Nudgekit" at the root would be a surprise, and usually not writable.
std::string DataRoot() {
    std::string ConfigHome = EnvironmentValue("XDG_CONFIG_HOME");
    if (!ConfigHome.empty() && ConfigHome.front() == '/')
        return ConfigHome;
    std::string Home = EnvironmentValue("HOME");
    if (Home.empty())
        throw std::runtime_error(
            "Nudgekit cannot find your data folder, because the environment variable HOME "
            "is not set. Set it to your home folder and start Nudgekit again.");
    return JoinPathParts({Home, ".config"}, Separator);
}
#endif

} // namespace

std::string JoinPathParts(std::initializer_list<std::string_view> Parts, char Separator) {
    std::string Path;
    bool First = true;
    for (std::string_view Part : Parts) {
        if (!First) {
            if (Path.empty() || !IsSeparator(Path.back()))
                Path += Separator;
            if (!Part.empty() && IsSeparator(Part.front()))
                Part.remove_prefix(1);
        }
        Path += Part;
        First = false;
    }
    return Path;
}

std::string GetDataRootPath() {
    return DataRoot();
}

std::string GetDataFolderPath() {
    return JoinPathParts({DataRoot(), "Nudgekit"}, Separator);
}

std::string GetDataFilePath(std::string_view FileName) {
    return JoinPathParts({DataRoot(), "Nudgekit", FileName}, Separator);
}
