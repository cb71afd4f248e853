#include "common/WindowsPath.h"

#include <gtest/gtest.h>

namespace {

TEST(WindowsPathTest, RootsThatCannotBeCreated) {
    const struct {
        const char* Path;
        const char* Root;
    } Cases[] = {
        {"C:\\Users\\me\\AppData", "C:\\"},
        {"c:/Users", "c:/"},
        {"\\\\server\\share\\Nudgekit\\", "\\\\server\\share\\"},
        {"//server/share/Nudgekit", "//server/share/"},
        {"\\\\server\\share", "\\\\server\\share"},
        {"\\\\?\\C:\\Users", "\\\\?\\C:\\"},
        {"\\\\?\\UNC\\server\\share\\a\\", "\\\\?\\UNC\\server\\share\\"},
        {"\\\\?\\Volume{1234}\\a", "\\\\?\\Volume{1234}\\"},
        {"\\Users\\me", "\\"},
        {"relative\\folder", ""},
        {"", ""},
    };
    for (const auto& Case : Cases)
        EXPECT_EQ(std::string(Case.Path).substr(0, WindowsPathRootLength(Case.Path)), Case.Root) << Case.Path;
}

TEST(WindowsPathTest, ExtendedLengthForm) {
    const struct {
        const char* Path;
        const char* Extended;
    } Cases[] = {
        {"C:\\Users\\me", "\\\\?\\C:\\Users\\me"},
        {"C:/Users/me/", "\\\\?\\C:\\Users\\me\\"},
        {"\\\\server\\share\\a", "\\\\?\\UNC\\server\\share\\a"},
        {"//server/share/a", "\\\\?\\UNC\\server\\share\\a"},
        {"\\\\?\\C:\\already", "\\\\?\\C:\\already"},
        {"\\\\.\\pipe\\x", "\\\\.\\pipe\\x"},
        {"relative\\a", "relative\\a"},
    };
    for (const auto& Case : Cases)
        EXPECT_EQ(ExtendedLengthPath(Case.Path), Case.Extended) << Case.Path;
}

} // namespace
