#include "common/WindowsPath.h"

#include <algorithm>

namespace {

bool IsSeparator(char C) {
    return C == '\\' || C == '/';
}

bool IsLetter(char C) {
    return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z');
}

bool HasDrive(std::string_view Path) {
    return Path.size() >= 3 && IsLetter(Path[0]) && Path[1] == ':' && IsSeparator(Path[2]);
}

bool StartsWithNoCase(std::string_view Text, std::string_view Prefix) {
    return Text.size() >= Prefix.size() &&
           std::equal(Prefix.begin(), Prefix.end(), Text.begin(),
                      [](char A, char B) { return (A >= 'a' && A <= 'z' ? A - 'a' + 'A' : A) == B; });
}

// The end of Count components after Start ("server\share\" for two), with the separator after them if any.
std::size_t EndOfComponents(std::string_view Path, std::size_t Start, int Count) {
    std::size_t Index = Start;
    for (int Component = 0; Component < Count; ++Component) {
        while (Index < Path.size() && !IsSeparator(Path[Index]))
            ++Index;
        if (Index < Path.size())
            ++Index;
    }
    return Index;
}

std::string WithBackslashes(std::string_view Path) {
    std::string Result(Path);
    std::replace(Result.begin(), Result.end(), '/', '\\');
    return Result;
}

bool IsExtendedOrDevice(std::string_view Path) {
    return Path.size() >= 4 && IsSeparator(Path[0]) && IsSeparator(Path[1]) &&
           (Path[2] == '?' || Path[2] == '.') && IsSeparator(Path[3]);
}

} // namespace

std::size_t WindowsPathRootLength(std::string_view Path) {
    if (IsExtendedOrDevice(Path)) {
        const std::string_view Rest = Path.substr(4);
        if (StartsWithNoCase(Rest, "UNC") && Rest.size() > 3 && IsSeparator(Rest[3]))
            return EndOfComponents(Path, 8, 2);
        if (HasDrive(Rest))
            return 7;
        return EndOfComponents(Path, 4, 1); // a device or volume: "\\?\Volume{...}\"
    }
    if (Path.size() >= 2 && IsSeparator(Path[0]) && IsSeparator(Path[1]))
        return EndOfComponents(Path, 2, 2);
    if (HasDrive(Path))
        return 3;
    if (!Path.empty() && IsSeparator(Path[0]))
        return 1;
    return 0;
}

std::string ExtendedLengthPath(std::string_view FullPath) {
    if (IsExtendedOrDevice(FullPath))
        return std::string(FullPath);
    if (HasDrive(FullPath))
        return "\\\\?\\" + WithBackslashes(FullPath);
    if (FullPath.size() > 2 && IsSeparator(FullPath[0]) && IsSeparator(FullPath[1]))
        return "\\\\?\\UNC\\" + WithBackslashes(FullPath.substr(2));
    return std::string(FullPath);
}
