// Any bytes as an INI file: read -> write -> read gives the same sections, keys and values, and writing that
// again gives the same bytes. Bytes the reader refuses raise its error and nothing else.
#include "FuzzCheck.h"

#include "common/IniDocument.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace {

void CheckSameContent(const TIniDocument& A, const TIniDocument& B) {
    FUZZ_CHECK(A.ReadSections() == B.ReadSections());
    for (const std::string& Section : A.ReadSections()) {
        FUZZ_CHECK(A.ReadKeys(Section) == B.ReadKeys(Section));
        for (const std::string& Key : A.ReadKeys(Section))
            FUZZ_CHECK(A.ReadString(Section, Key, "<none>") == B.ReadString(Section, Key, "<none>"));
    }
    FUZZ_CHECK(A.Format() == B.Format());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    const std::string_view Bytes(reinterpret_cast<const char*>(Data), Size);
    TIniDocument First;
    try {
        First = TIniDocument::FromBytes("fuzz.ini", Bytes);
    } catch (const std::runtime_error&) {
        return 0; // text that does not decode is refused, never repaired
    }
    const std::string Written = First.ToBytes();
    const TIniDocument Second = TIniDocument::FromBytes("fuzz.ini", Written);
    CheckSameContent(First, Second);
    FUZZ_CHECK(Second.ToBytes() == Written);
    return 0;
}
