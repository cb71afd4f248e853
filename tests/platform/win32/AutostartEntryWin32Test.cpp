#include "platform/AutostartEntry.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// The Run value Name as the system holds it, or nothing when there is none.
std::optional<std::wstring> RunValue(const std::wstring& Name) {
    const wchar_t Key[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
    DWORD Bytes = 0;
    if (RegGetValueW(HKEY_CURRENT_USER, Key, Name.c_str(), RRF_RT_REG_SZ, nullptr, nullptr, &Bytes) !=
        ERROR_SUCCESS)
        return std::nullopt;
    std::wstring Value(Bytes / sizeof(wchar_t), L'\0');
    if (RegGetValueW(HKEY_CURRENT_USER, Key, Name.c_str(), RRF_RT_REG_SZ, nullptr, Value.data(), &Bytes) !=
        ERROR_SUCCESS)
        return std::nullopt;
    Value.resize(Bytes / sizeof(wchar_t) - 1); // without its terminating zero
    return Value;
}

TEST(AutostartEntry, IsARunValueThatStartsThisProgramMinimized) {
    // A name of this test's own, so that a Nudgekit set up on the machine keeps its entry.
    const std::string Name = "NudgekitTest" + std::to_string(GetCurrentProcessId());
    const std::wstring WideName(Name.begin(), Name.end());
    const TAutostartEntry Entry(Name);
    EXPECT_FALSE(Entry.Exists());
    EXPECT_NO_THROW(Entry.Remove());

    Entry.Create();
    EXPECT_TRUE(Entry.Exists());
    wchar_t Program[32768];
    const DWORD Length = GetModuleFileNameW(nullptr, Program, 32768);
    EXPECT_EQ(RunValue(WideName), L"\"" + std::wstring(Program, Length) + L"\" --minimized");

    Entry.Remove();
    EXPECT_FALSE(RunValue(WideName));
    EXPECT_FALSE(Entry.Exists());
}

} // namespace
