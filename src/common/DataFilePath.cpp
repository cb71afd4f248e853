#include "common/DataFilePath.h"

#include <cstdlib>

namespace {

bool IsSeparator(char C) { return C == '\\' || C == '/'; }

std::string EnvironmentValue(const char* Name) {
    const char* Value = std::getenv(Name);
    return Value ? std::string(Value) : std::string();
}

#ifdef _WIN32
constexpr char Separator = '\\';
std::string DataRoot() { return EnvironmentValue("APPDATA"); }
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

std::string GetDataFolderPath() { return JoinPathParts({DataRoot(), "Nudgekit"}, Separator); }

std::string GetDataFilePath(std::string_view FileName) {
    return JoinPathParts({DataRoot(), "Nudgekit", FileName}, Separator);
}
