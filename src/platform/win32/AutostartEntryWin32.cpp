#include "platform/AutostartEntry.h"

#include "common/TextEncoding.h"

#include <cwchar>
#include <stdexcept>
#include <string>
#include <windows.h>

namespace {

const wchar_t RunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

std::wstring Widened(const std::string& Text) {
    const std::u16string Units = Utf8ToUtf16(Text);
    return std::wstring(Units.begin(), Units.end());
}

std::string Narrowed(const std::wstring& Text) {
    return Utf16ToUtf8(std::u16string(Text.begin(), Text.end()));
}

// The system's own sentence for Error, without its final period and line break.
std::string Reason(LSTATUS Error) {
    wchar_t* Buffer = nullptr;
    const DWORD Length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        static_cast<DWORD>(Error), 0, reinterpret_cast<wchar_t*>(&Buffer), 0, nullptr);
    std::wstring Text(Buffer ? Buffer : L"", Length);
    LocalFree(Buffer);
    while (!Text.empty() &&
           (Text.back() == L'\r' || Text.back() == L'\n' || Text.back() == L' ' || Text.back() == L'.'))
        Text.pop_back();
    return Text.empty() ? "Error " + std::to_string(Error) : Narrowed(Text);
}

[[noreturn]] void RaiseRegistryError(const char* Doing, const std::string& Name, LSTATUS Error) {
    throw std::runtime_error(
        std::string("Unable to ") + Doing + " the value \"" + Name +
        "\" of HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run: " + Reason(Error) + ".");
}

// The running executable's full path, however long.
std::wstring RunningExecutable() {
    std::wstring Path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD Length = GetModuleFileNameW(nullptr, Path.data(), static_cast<DWORD>(Path.size()));
        if (Length == 0)
            throw std::runtime_error("Nudgekit cannot find its own program file: " + Reason(GetLastError()) +
                                     ".");
        if (Length < Path.size()) {
            Path.resize(Length);
            return Path;
        }
        Path.resize(Path.size() * 2);
    }
}

class TRunKey {
public:
    TRunKey(REGSAM Access, const std::string& Name) {
        const LSTATUS Status =
            RegCreateKeyExW(HKEY_CURRENT_USER, RunKey, 0, nullptr, 0, Access, nullptr, &Key, nullptr);
        if (Status != ERROR_SUCCESS)
            RaiseRegistryError("open", Name, Status);
    }
    ~TRunKey() { RegCloseKey(Key); }
    TRunKey(const TRunKey&) = delete;
    TRunKey& operator=(const TRunKey&) = delete;

    HKEY Get() const { return Key; }

private:
    HKEY Key = nullptr;
};

} // namespace

TAutostartEntry::TAutostartEntry() : Name("Nudgekit") {}

TAutostartEntry::TAutostartEntry(std::string Name) : Name(std::move(Name)) {}

TAutostartEntry::TAutostartEntry(std::string Name, std::string Program)
    : Name(std::move(Name)), Program(std::move(Program)) {}

std::string TAutostartEntry::ProgramFile() const {
    return Program ? *Program : Narrowed(RunningExecutable());
}

bool TAutostartEntry::Exists() const {
    return RegGetValueW(HKEY_CURRENT_USER, RunKey, Widened(Name).c_str(), RRF_RT_ANY, nullptr, nullptr,
                        nullptr) == ERROR_SUCCESS;
}

bool TAutostartEntry::NamesThisProgram() const {
    DWORD Bytes = 0;
    const std::wstring ValueName = Widened(Name);
    if (RegGetValueW(HKEY_CURRENT_USER, RunKey, ValueName.c_str(), RRF_RT_REG_SZ, nullptr, nullptr, &Bytes) !=
        ERROR_SUCCESS)
        return false;
    std::wstring Command(Bytes / sizeof(wchar_t) + 1, L'\0');
    Bytes = static_cast<DWORD>(Command.size() * sizeof(wchar_t));
    if (RegGetValueW(HKEY_CURRENT_USER, RunKey, ValueName.c_str(), RRF_RT_REG_SZ, nullptr, Command.data(),
                     &Bytes) != ERROR_SUCCESS)
        return false;
    Command.resize(wcsnlen(Command.c_str(), Command.size()));
    // The program is the command's first word: quoted, as Create writes it, or up to the first blank.
    std::wstring Named;
    if (!Command.empty() && Command.front() == L'"') {
        const std::size_t End = Command.find(L'"', 1);
        if (End == std::wstring::npos)
            return false;
        Named = Command.substr(1, End - 1);
    } else {
        Named = Command.substr(0, Command.find(L' '));
    }
    const std::wstring Program = Widened(ProgramFile());
    // Paths on Windows are the same whatever their letter case; an upgrade into another folder leaves the
    // value naming a file that is gone.
    return CompareStringOrdinal(Named.c_str(), static_cast<int>(Named.size()), Program.c_str(),
                                static_cast<int>(Program.size()), TRUE) == CSTR_EQUAL &&
           GetFileAttributesW(Program.c_str()) != INVALID_FILE_ATTRIBUTES;
}

void TAutostartEntry::Create() const {
    const std::wstring Program = Widened(ProgramFile());
    const DWORD Attributes = GetFileAttributesW(Program.c_str());
    if (Attributes == INVALID_FILE_ATTRIBUTES || (Attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        throw std::runtime_error(ProgramFileGoneMessage(Narrowed(Program)));
    // Quoted: the path may hold blanks, and the system splits the command line at them.
    const std::wstring Command = L"\"" + Program + L"\" --minimized";
    TRunKey Key(KEY_SET_VALUE, Name);
    const LSTATUS Status = RegSetValueExW(Key.Get(), Widened(Name).c_str(), 0, REG_SZ,
                                          reinterpret_cast<const BYTE*>(Command.c_str()),
                                          static_cast<DWORD>((Command.size() + 1) * sizeof(wchar_t)));
    if (Status != ERROR_SUCCESS)
        RaiseRegistryError("write", Name, Status);
}

void TAutostartEntry::Remove() const {
    if (!Exists())
        return;
    TRunKey Key(KEY_SET_VALUE, Name);
    const LSTATUS Status = RegDeleteValueW(Key.Get(), Widened(Name).c_str());
    if (Status != ERROR_SUCCESS && Status != ERROR_FILE_NOT_FOUND)
        RaiseRegistryError("remove", Name, Status);
}
