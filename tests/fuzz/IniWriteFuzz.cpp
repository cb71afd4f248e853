// A series of writes into a document: each is either refused, changing nothing, or read back from the
// document's bytes as the reader's rules say: found by the names as written, the value with line breaks as
// blanks and trimmed.
#include "FuzzCheck.h"

#include "common/IniDocument.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

std::string AsciiLower(std::string Text) {
    for (char& C : Text)
        if (C >= 'A' && C <= 'Z')
            C = static_cast<char>(C - 'A' + 'a');
    return Text;
}

std::string AsRead(std::string Value) {
    for (char& C : Value)
        if (C == '\r' || C == '\n')
            C = ' ';
    const auto IsBlank = [](char C) { return static_cast<unsigned char>(C) <= 32; };
    while (!Value.empty() && IsBlank(Value.back()))
        Value.pop_back();
    std::size_t Start = 0;
    while (Start < Value.size() && IsBlank(Value[Start]))
        ++Start;
    return Value.substr(Start);
}

// Fields of the input, separated by NUL bytes.
std::vector<std::string> Fields(std::string_view Bytes) {
    std::vector<std::string> Result;
    for (std::size_t Start = 0;;) {
        const std::size_t End = Bytes.find('\0', Start);
        Result.emplace_back(Bytes.substr(Start, End - Start));
        if (End == std::string_view::npos)
            return Result;
        Start = End + 1;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    if (Size == 0)
        return 0;
    // The first byte picks the encoding of the file; the rest is section, key, value, section, key, ...
    static const char* const Marks[] = {"", "\xEF\xBB\xBF", "\xFF\xFE", "\xFE\xFF"};
    TIniDocument Ini = TIniDocument::FromBytes("fuzz.ini", Marks[Data[0] % 4]);
    const std::vector<std::string> Input =
        Fields(std::string_view(reinterpret_cast<const char*>(Data) + 1, Size - 1));

    // Last value written per (section, key), both ignoring ASCII case as look-ups do.
    std::map<std::pair<std::string, std::string>, std::pair<std::string, std::string>> Written;
    for (std::size_t Index = 0; Index + 2 < Input.size(); Index += 3) {
        const std::string& Section = Input[Index];
        const std::string& Key = Input[Index + 1];
        const std::string& Value = Input[Index + 2];
        // Text inside the program is valid UTF-8; the writer's refusals are about what the reader would do.
        if (!IsValidUtf8(Section) || !IsValidUtf8(Key) || !IsValidUtf8(Value))
            continue;
        const std::string Before = Ini.ToBytes();
        try {
            Ini.WriteString(Section, Key, Value);
        } catch (const std::runtime_error&) {
            FUZZ_CHECK(Ini.ToBytes() == Before);
            continue;
        }
        Written[{AsciiLower(Section), AsciiLower(Key)}] = {Section, Value};
    }

    // Values lose their outer blanks on the way (as the file format has it); after that the bytes are stable.
    const TIniDocument Reread = TIniDocument::FromBytes("fuzz.ini", Ini.ToBytes());
    FUZZ_CHECK(TIniDocument::FromBytes("fuzz.ini", Reread.ToBytes()).ToBytes() == Reread.ToBytes());
    for (const auto& [Names, Last] : Written) {
        const auto& [Section, Value] = Last;
        const std::string& Key = Names.second;
        FUZZ_CHECK(Reread.ReadString(Section, Key, "<none>") == AsRead(Value));
        FUZZ_CHECK(Ini.ReadString(Section, Key, "<none>") == AsRead(Value) ||
                   AsRead(Ini.ReadString(Section, Key, "<none>")) == AsRead(Value));
    }
    return 0;
}
