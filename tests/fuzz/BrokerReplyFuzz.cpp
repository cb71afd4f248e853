// Any text as a broker message: it is either refused with the JSON reader's own error and nothing else, or
// gives a reply whose message is the whole text or a string member of it, and which is a success only when
// the text says so in a boolean "IsError".
#include "FuzzCheck.h"

#include "devices/PiShockReply.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    const std::string Text(reinterpret_cast<const char*>(Data), Size);
    TReply Reply;
    try {
        Reply = ReadBrokerReply(Text);
    } catch (const nlohmann::json::parse_error&) {
        FUZZ_CHECK(!nlohmann::json::accept(Text));
        return 0;
    } catch (const nlohmann::json::out_of_range& Error) {
        // A number beyond the range of a double ("1E400") is refused as soon as it is read, with an error of
        // its own, which reaches the client like a parse error.
        FUZZ_CHECK(Error.id == 406);
        return 0;
    }
    FUZZ_CHECK(nlohmann::json::accept(Text));
    if (!Reply.IsError)
        FUZZ_CHECK(Text.find("IsError") != std::string::npos || Text.find("\\u") != std::string::npos);
    if (Reply.Message != Text)
        FUZZ_CHECK(Text.find('"') != std::string::npos); // taken from a string member
    return 0;
}
