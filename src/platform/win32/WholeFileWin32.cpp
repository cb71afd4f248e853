#include "common/TextEncoding.h"
#include "common/WindowsPath.h"
#include "platform/WholeFile.h"

#include <algorithm>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>
#include <windows.h>

namespace {

std::wstring Widened(const std::string& Text) {
    const std::u16string Units = Utf8ToUtf16(Text);
    return std::wstring(Units.begin(), Units.end());
}

// Path as the file functions take it: made full (relative to the current folder, "." and ".." resolved)
// and in the extended-length form, so that a data folder deep in a long profile path still works.
std::wstring WidePath(const std::string& Path) {
    const std::wstring Wide = Widened(Path);
    const DWORD Needed = GetFullPathNameW(Wide.c_str(), 0, nullptr, nullptr);
    if (Needed == 0)
        return Wide;
    std::wstring Full(Needed, L'\0');
    const DWORD Length = GetFullPathNameW(Wide.c_str(), Needed, Full.data(), nullptr);
    if (Length == 0 || Length >= Needed)
        return Wide;
    Full.resize(Length);
    return Widened(ExtendedLengthPath(Utf16ToUtf8(std::u16string(Full.begin(), Full.end()))));
}

// The system's own sentence for Error, as the POSIX side gives strerror's: without the final period and
// line break, so it reads well after "...": ".
std::string Reason(DWORD Error) {
    wchar_t* Buffer = nullptr;
    const DWORD Length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                            FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, Error, 0, reinterpret_cast<wchar_t*>(&Buffer), 0, nullptr);
    std::wstring Text(Buffer ? Buffer : L"", Length);
    LocalFree(Buffer);
    while (!Text.empty() &&
           (Text.back() == L'\r' || Text.back() == L'\n' || Text.back() == L' ' || Text.back() == L'.'))
        Text.pop_back();
    if (Text.empty())
        return "Error " + std::to_string(Error);
    return Utf16ToUtf8(std::u16string(Text.begin(), Text.end()));
}

// What the POSIX side says in the same cases, where Windows has no words of its own that fit.
const char FileTooLarge[] = "File too large";
const char IsAFolder[] = "Is a directory";

class THandle {
public:
    explicit THandle(HANDLE Handle) : Handle(Handle) {}
    ~THandle() {
        if (Handle != INVALID_HANDLE_VALUE)
            CloseHandle(Handle);
    }
    THandle(const THandle&) = delete;
    THandle& operator=(const THandle&) = delete;

    HANDLE Get() const { return Handle; }
    bool Close() {
        const bool Closed = CloseHandle(Handle) != 0;
        Handle = INVALID_HANDLE_VALUE;
        return Closed;
    }

private:
    HANDLE Handle;
};

bool IsFolder(const std::wstring& Path) {
    const DWORD Attributes = GetFileAttributesW(Path.c_str());
    return Attributes != INVALID_FILE_ATTRIBUTES && (Attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool IsSeparator(char C) {
    return C == '\\' || C == '/';
}

// Makes Folder (which ends in a separator) and every missing parent below its drive or network share, which
// can neither be made nor, for a share's "\\server", even be tested.
void CreateFolders(const std::string& Folder) {
    for (std::size_t End = WindowsPathRootLength(Folder) + 1; End < Folder.size(); ++End) {
        if (!IsSeparator(Folder[End]) || IsSeparator(Folder[End - 1]))
            continue;
        const std::wstring Prefix = WidePath(Folder.substr(0, End));
        if (IsFolder(Prefix))
            continue;
        if (!CreateDirectoryW(Prefix.c_str(), nullptr) && !IsFolder(Prefix))
            throw std::runtime_error(CreateFolderErrorMessage(Folder));
    }
}

std::string RandomSuffix() {
    static constexpr char Digits[] = "0123456789abcdef";
    std::random_device Random;
    std::string Suffix;
    for (int Index = 0; Index < 4; ++Index) {
        unsigned Bits = Random();
        for (int Digit = 0; Digit < 4; ++Digit, Bits >>= 4)
            Suffix += Digits[Bits & 0xF];
    }
    return Suffix;
}

// A save cut short by a crash leaves its temporary file behind; the next save of the same file clears them.
// Their names are the file's own name between "." and "." plus the 16 hexadecimal digits of RandomSuffix.
void RemoveLeftoverTemporaryFiles(const std::string& Folder, const std::string& FileName) {
    const std::string Prefix = "." + FileName + ".";
    WIN32_FIND_DATAW Found;
    const HANDLE Search = FindFirstFileW(WidePath(Folder + Prefix + "*").c_str(), &Found);
    if (Search == INVALID_HANDLE_VALUE)
        return;
    const std::size_t WidePrefixSize = Widened(Prefix).size();
    std::vector<std::wstring> Leftovers;
    do {
        const std::wstring Name = Found.cFileName;
        if ((Found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 && Name.size() == WidePrefixSize + 16)
            Leftovers.push_back(WidePath(Folder) + Name);
    } while (FindNextFileW(Search, &Found));
    FindClose(Search);
    for (const std::wstring& Leftover : Leftovers)
        DeleteFileW(Leftover.c_str());
}

} // namespace

std::optional<std::string> ReadWholeFile(const std::string& Path, std::size_t MaxBytes) {
    const std::wstring WidePathText = WidePath(Path);
    if (IsFolder(WidePathText))
        throw std::runtime_error(OpenFileErrorMessage(Path, IsAFolder));
    THandle File(CreateFileW(WidePathText.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (File.Get() == INVALID_HANDLE_VALUE) {
        const DWORD Error = GetLastError();
        if (Error == ERROR_FILE_NOT_FOUND || Error == ERROR_PATH_NOT_FOUND)
            return std::nullopt;
        throw std::runtime_error(OpenFileErrorMessage(Path, Reason(Error)));
    }
    // Only files on disk are read: a device name or a pipe could block the start for ever.
    if (GetFileType(File.Get()) != FILE_TYPE_DISK)
        throw std::runtime_error(OpenFileErrorMessage(Path, NotRegularFileReason));
    LARGE_INTEGER SizeBefore{};
    if (!GetFileSizeEx(File.Get(), &SizeBefore))
        throw std::runtime_error(OpenFileErrorMessage(Path, Reason(GetLastError())));
    if (static_cast<unsigned long long>(SizeBefore.QuadPart) > MaxBytes)
        throw std::runtime_error(OpenFileErrorMessage(Path, FileTooLarge));
    std::string Content;
    char Buffer[64 * 1024];
    for (;;) {
        DWORD Count = 0;
        if (!ReadFile(File.Get(), Buffer, sizeof Buffer, &Count, nullptr))
            throw std::runtime_error(OpenFileErrorMessage(Path, Reason(GetLastError())));
        if (Count == 0)
            break;
        if (Content.size() + Count > MaxBytes)
            throw std::runtime_error(OpenFileErrorMessage(Path, FileTooLarge));
        Content.append(Buffer, Count);
    }
    // Someone writing the file in place can leave a mix of old and new bytes; a later read gets it whole.
    LARGE_INTEGER SizeAfter{};
    if (!GetFileSizeEx(File.Get(), &SizeAfter) ||
        static_cast<unsigned long long>(SizeAfter.QuadPart) != Content.size())
        throw std::runtime_error(OpenFileErrorMessage(Path, ChangedWhileReadReason));
    return Content;
}

void WriteWholeFileAtomically(const std::string& Path, std::string_view Bytes) {
    const std::string Folder = FolderOfPath(Path);
    if (!Folder.empty())
        CreateFolders(Folder);

    RemoveLeftoverTemporaryFiles(Folder, Path.substr(Folder.size()));
    const std::wstring TempPath = WidePath(Folder + "." + Path.substr(Folder.size()) + "." + RandomSuffix());
    THandle Temp(
        CreateFileW(TempPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (Temp.Get() == INVALID_HANDLE_VALUE)
        throw std::runtime_error(CreateFileErrorMessage(Path, Reason(GetLastError())));

    DWORD Error = 0;
    while (Error == 0 && !Bytes.empty()) {
        const DWORD Chunk = static_cast<DWORD>(std::min<std::size_t>(Bytes.size(), 1 << 20));
        DWORD Written = 0;
        if (!WriteFile(Temp.Get(), Bytes.data(), Chunk, &Written, nullptr))
            Error = GetLastError();
        Bytes.remove_prefix(Written);
    }
    if (Error == 0 && !FlushFileBuffers(Temp.Get()))
        Error = GetLastError();
    if (!Temp.Close() && Error == 0)
        Error = GetLastError();
    if (Error == 0 && !MoveFileExW(TempPath.c_str(), WidePath(Path).c_str(),
                                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        Error = GetLastError();
    if (Error != 0) {
        DeleteFileW(TempPath.c_str());
        throw std::runtime_error(CreateFileErrorMessage(Path, Reason(Error)));
    }
}
