#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Text that comes from a service (an HTTP reason phrase and body, a broker's message, a parser's complaint
// about what the service sent) on its way into a log line or an error message. A service must not be able
// to write lines of its own into the log, flood it, or make it show a secret it echoes back.

inline constexpr std::size_t MaxServiceTextCharacters = 300;

// Text as valid UTF-8 on one line: every control character (C0, DEL, C1) and the Unicode line and paragraph
// separators become a blank; bytes that are not UTF-8 become U+FFFD.
std::string OneLineText(std::string_view Text);

// Text cut after MaxCharacters characters, with "..." added when something was cut.
std::string CutText(std::string_view Text, std::size_t MaxCharacters = MaxServiceTextCharacters);

// Text with every stretch that holds Secret, as it is or JSON-escaped, replaced by one mark made of
// characters that are not in Secret, so that no occurrence can form across a mark either. An empty Secret
// changes nothing. Linear in practice: a 1 MiB answer takes milliseconds.
std::string WithoutSecret(std::string_view Text, std::string_view Secret);

// All three in the order that keeps the secret out: one line (a secret split by a line break is joined
// back), without the secret (before cutting, which could leave a part of it), then cut.
std::string ServiceText(std::string_view Text, std::string_view Secret = {});
