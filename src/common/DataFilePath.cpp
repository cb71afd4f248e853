#include "common/DataFilePath.h"

#include <cstdlib>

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
std::string DataRoot() {
    std::string ConfigHome = EnvironmentValue("XDG_CONFIG_HOME");
    if (!ConfigHome.empty())
        return ConfigHome;
    std::string Home = EnvironmentValue("HOME");
    return Home.empty() ? std::string() : JoinPathParts({Home, ".config"}, Separator);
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

std::string GetDataFolderPath() {
    return JoinPathParts({DataRoot(), "Nudgekit"}, Separator);
}

std::string GetDataFilePath(std::string_view FileName) {
    return JoinPathParts({DataRoot(), "Nudgekit", FileName}, Separator);
}
