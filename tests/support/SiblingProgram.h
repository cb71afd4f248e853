#pragma once

#include <windows.h>

#include <string>

// The path of FileName in the folder of the running test program, where the build puts the programs it
// starts (TitleChanger.exe, TitleShower.exe, nudgekit.exe).
inline std::wstring SiblingPath(const wchar_t* FileName) {
    wchar_t Path[MAX_PATH];
    const DWORD Length = GetModuleFileNameW(nullptr, Path, MAX_PATH);
    const std::wstring Own(Path, Length);
    return Own.substr(0, Own.find_last_of(L"\\/") + 1) + FileName;
}
