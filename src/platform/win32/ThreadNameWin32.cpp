#include "platform/ThreadName.h"

#include <windows.h>

#include <string>

void SetCurrentThreadName(const char* Name) noexcept {
    // SetThreadDescription exists from Windows 10 1607 on; looked up at run time so older systems and Wine
    // builds without it simply go without names.
    using TSetThreadDescription = HRESULT(WINAPI*)(HANDLE, PCWSTR);
    const HMODULE Kernel = GetModuleHandleW(L"kernel32.dll");
    if (!Kernel)
        return;
    const FARPROC Found = GetProcAddress(Kernel, "SetThreadDescription");
    if (!Found)
        return;
    const auto SetDescription = reinterpret_cast<TSetThreadDescription>(reinterpret_cast<void (*)()>(Found));
    std::wstring Wide;
    for (const char* At = Name; *At; ++At)
        Wide += static_cast<wchar_t>(static_cast<unsigned char>(*At)); // our names are ASCII
    SetDescription(GetCurrentThread(), Wide.c_str());
}
