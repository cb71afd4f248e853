#include "platform/DataFilePath.h"

#include "common/TextEncoding.h"

#include <cstdlib>
#include <cwchar>

const char NativePathSeparator = '\\';

bool IsNativePathSeparator(char C) {
    return C == '\\' || C == '/';
}

// The narrow environment is in the ANSI code page; paths are UTF-8 text everywhere else in the program.
std::string GetDataRootPath() {
    const wchar_t* Value = _wgetenv(L"APPDATA");
    if (!Value)
        return {};
    const std::wstring_view Wide(Value);
    return Utf16ToUtf8(std::u16string(Wide.begin(), Wide.end()));
}
