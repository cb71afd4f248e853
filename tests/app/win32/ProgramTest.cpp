// The Windows program itself, nudgekit.exe beside this test: what it carries (icon, version information,
// manifest), that it starts to its main window and ends with status 0 when that window is closed, and that
// a second start only brings the first one's window forward, or says so when the first does not respond.
#include "support/SiblingProgram.h"
#include "support/TempDataFolder.h"

#include <windows.h>

#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

namespace {

std::string ResourceText(HMODULE Module, LPCWSTR Type, LPCWSTR Name) {
    const HRSRC Found = FindResourceW(Module, Name, Type);
    if (!Found)
        return {};
    const HGLOBAL Loaded = LoadResource(Module, Found);
    return std::string(static_cast<const char*>(LockResource(Loaded)), SizeofResource(Module, Found));
}

std::wstring VersionString(const std::wstring& Program, const wchar_t* Name) {
    const DWORD Size = GetFileVersionInfoSizeW(Program.c_str(), nullptr);
    std::string Block(Size, '\0');
    if (Size == 0 || !GetFileVersionInfoW(Program.c_str(), 0, Size, Block.data()))
        return {};
    wchar_t* Value = nullptr;
    UINT Length = 0;
    const std::wstring Key = std::wstring(L"\\StringFileInfo\\040904B0\\") + Name;
    if (!VerQueryValueW(Block.data(), Key.c_str(), reinterpret_cast<void**>(&Value), &Length))
        return {};
    return std::wstring(Value, Length > 0 ? Length - 1 : 0);
}

const wchar_t MainTitle[] = L"Nudgekit 0.0.1";

struct TFoundWindow {
    DWORD Process;
    const wchar_t* Title;
    HWND Window;
};

BOOL CALLBACK FindProcessWindow(HWND Window, LPARAM Found) {
    auto& Wanted = *reinterpret_cast<TFoundWindow*>(Found);
    DWORD Process = 0;
    GetWindowThreadProcessId(Window, &Process);
    wchar_t Title[64];
    GetWindowTextW(Window, Title, 64);
    if (Process == Wanted.Process && IsWindowVisible(Window) && std::wstring(Title) == Wanted.Title) {
        Wanted.Window = Window;
        return FALSE;
    }
    return TRUE;
}

bool WaitUntil(const std::function<bool()>& Done) {
    for (int Try = 0; Try < 300; ++Try) {
        if (Done())
            return true;
        Sleep(100);
    }
    return false;
}

// Process's visible window titled Title, once it shows within 30 s, or nullptr. Only Process's own: the
// window tests running beside this one show main windows of the same title on the same desktop, and one
// of theirs minimized or closed here fails both tests.
HWND WaitForWindow(DWORD Process, const wchar_t* Title) {
    TFoundWindow Found{Process, Title, nullptr};
    WaitUntil([&] {
        EnumWindows(FindProcessWindow, reinterpret_cast<LPARAM>(&Found));
        return Found.Window != nullptr;
    });
    return Found.Window;
}

TEST(ProgramTest, CarriesItsIconVersionAndManifest) {
    const std::wstring Program = SiblingPath(L"nudgekit.exe");
    const HMODULE Module = LoadLibraryExW(Program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(Module, nullptr);
    EXPECT_NE(FindResourceW(Module, L"IDI_ICON1", MAKEINTRESOURCEW(14) /* RT_GROUP_ICON */), nullptr);
    const std::string Manifest =
        ResourceText(Module, MAKEINTRESOURCEW(24) /* RT_MANIFEST */, MAKEINTRESOURCEW(1));
    EXPECT_NE(Manifest.find("PerMonitorV2"), std::string::npos) << Manifest;
    EXPECT_NE(Manifest.find("asInvoker"), std::string::npos);
    FreeLibrary(Module);

    EXPECT_EQ(VersionString(Program, L"ProductName"), L"Nudgekit 0.0.1");
    EXPECT_EQ(VersionString(Program, L"FileVersion"), L"0.0.1");
}

struct TStarted {
    PROCESS_INFORMATION Process{};
    // Its error output goes to ErrorFile when one is given.
    explicit TStarted(const std::filesystem::path& ErrorFile = {}) {
        std::wstring CommandLine = L"\"" + SiblingPath(L"nudgekit.exe") + L"\"";
        STARTUPINFOW Startup{};
        Startup.cb = sizeof Startup;
        HANDLE Errors = INVALID_HANDLE_VALUE;
        if (!ErrorFile.empty()) {
            SECURITY_ATTRIBUTES Inherited{sizeof Inherited, nullptr, TRUE};
            Errors = CreateFileW(ErrorFile.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &Inherited, CREATE_ALWAYS,
                                 0, nullptr);
            Startup.dwFlags = STARTF_USESTDHANDLES;
            Startup.hStdError = Errors;
        }
        if (!CreateProcessW(nullptr, CommandLine.data(), nullptr, nullptr, Errors != INVALID_HANDLE_VALUE, 0,
                            nullptr, nullptr, &Startup, &Process))
            ADD_FAILURE() << "nudgekit.exe did not start";
        if (Errors != INVALID_HANDLE_VALUE)
            CloseHandle(Errors);
    }
    // Suspends or resumes every thread of the process: a copy that does not respond at all.
    void SetSuspended(bool Suspended) const {
        const HANDLE Snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
        THREADENTRY32 Entry{};
        Entry.dwSize = sizeof Entry;
        for (BOOL More = Thread32First(Snapshot, &Entry); More; More = Thread32Next(Snapshot, &Entry)) {
            if (Entry.th32OwnerProcessID != Process.dwProcessId)
                continue;
            if (const HANDLE Thread = OpenThread(THREAD_SUSPEND_RESUME, FALSE, Entry.th32ThreadID)) {
                if (Suspended)
                    SuspendThread(Thread);
                else
                    ResumeThread(Thread);
                CloseHandle(Thread);
            }
        }
        CloseHandle(Snapshot);
    }
    ~TStarted() {
        if (!Process.hProcess)
            return;
        if (WaitForSingleObject(Process.hProcess, 0) == WAIT_TIMEOUT)
            TerminateProcess(Process.hProcess, 1);
        CloseHandle(Process.hThread);
        CloseHandle(Process.hProcess);
    }
    // The exit code once it ended within Milliseconds, or -1.
    long ExitCode(DWORD Milliseconds) const {
        DWORD Code = 1;
        if (!Process.hProcess || WaitForSingleObject(Process.hProcess, Milliseconds) != WAIT_OBJECT_0 ||
            !GetExitCodeProcess(Process.hProcess, &Code))
            return -1;
        return static_cast<long>(Code);
    }
};

TEST(ProgramTest, StartsToItsMainWindowAndEndsWhenItIsClosed) {
    TTempDataFolder DataFolder; // APPDATA, which the started program inherits
    DataFolder.WriteDataFile("settings.dat", "[General]\r\nShowWelcomeMessage=0\r\n");
    TStarted Program;
    const HWND Window = WaitForWindow(Program.Process.dwProcessId, MainTitle);
    EXPECT_NE(Window, nullptr) << "no window \"Nudgekit 0.0.1\" within 30 s";
    if (Window)
        PostMessageW(Window, WM_CLOSE, 0, 0);
    EXPECT_EQ(Program.ExitCode(30000), 0) << "it did not end, or failed, after its window was closed";
    EXPECT_TRUE(std::filesystem::exists(DataFolder.DataFile("settings.dat")));
}

TEST(ProgramTest, ASecondStartBringsTheFirstWindowForwardAndEnds) {
    TTempDataFolder DataFolder;
    DataFolder.WriteDataFile("settings.dat", "[General]\r\nShowWelcomeMessage=0\r\n");
    TStarted First;
    const HWND Window = WaitForWindow(First.Process.dwProcessId, MainTitle);
    ASSERT_NE(Window, nullptr) << "no window \"Nudgekit 0.0.1\" within 30 s";
    ShowWindow(Window, SW_MINIMIZE);
    ASSERT_TRUE(WaitUntil([&] { return IsIconic(Window) != 0; }));

    TStarted Second;
    EXPECT_EQ(Second.ExitCode(30000), 0);
    EXPECT_TRUE(WaitUntil([&] { return !IsIconic(Window) && IsWindowVisible(Window); })) << "brought forward";
    EXPECT_EQ(First.ExitCode(0), -1) << "the first keeps running";
    PostMessageW(Window, WM_CLOSE, 0, 0);
    EXPECT_EQ(First.ExitCode(30000), 0);
}

TEST(ProgramTest, ASecondStartAgainstAFirstThatDoesNotRespondSaysSoAndFails) {
    TTempDataFolder DataFolder;
    DataFolder.WriteDataFile("settings.dat", "[General]\r\nShowWelcomeMessage=0\r\n");
    TStarted First;
    const HWND Window = WaitForWindow(First.Process.dwProcessId, MainTitle);
    ASSERT_NE(Window, nullptr) << "no window \"Nudgekit 0.0.1\" within 30 s";
    First.SetSuspended(true);

    const std::filesystem::path ErrorFile = DataFolder.Root() / "second.err";
    const auto Started = std::chrono::steady_clock::now();
    TStarted Second(ErrorFile);
    // It gives up by the deadline and says why; the box (a Qt start under Wine) follows.
    const auto ErrorText = [&] {
        std::ifstream Errors(ErrorFile);
        std::stringstream Text;
        Text << Errors.rdbuf();
        return Text.str();
    };
    EXPECT_TRUE(WaitUntil([&] { return !ErrorText().empty(); }));
    // The five seconds count from the program's own start; making a Wine process on a busy machine took
    // more than one second before it, so the bound is not that of the Linux test.
    EXPECT_LT(std::chrono::steady_clock::now() - Started, std::chrono::seconds(8)) << "it gave up late";
    EXPECT_EQ(ErrorText().rfind("Nudgekit is already running, but it does not respond. ", 0), 0u)
        << ErrorText();
    const HWND Box = WaitForWindow(Second.Process.dwProcessId, L"nudgekit");
    EXPECT_NE(Box, nullptr) << "no error box";
    if (Box)
        PostMessageW(Box, WM_CLOSE, 0, 0);
    EXPECT_EQ(Second.ExitCode(30000), 1);

    First.SetSuspended(false);
    PostMessageW(Window, WM_CLOSE, 0, 0);
    EXPECT_EQ(First.ExitCode(30000), 0);
}

} // namespace
