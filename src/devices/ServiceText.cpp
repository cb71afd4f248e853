#include "devices/ServiceText.h"

#include "common/TextEncoding.h"

#include <algorithm>
#include <vector>

namespace {

bool IsLineBreaking(char16_t Unit) {
    return Unit < 0x20 || (Unit >= 0x7F && Unit <= 0x9F) || Unit == 0x2028 || Unit == 0x2029;
}

// The forms in which a service may echo Secret: as sent, and as a JSON string writes it (quote and
// backslash escaped, with or without the optional escape of "/").
std::vector<std::string> SecretForms(std::string_view Secret) {
    std::string Escaped;
    std::string EscapedSlash;
    for (char C : Secret) {
        if (C == '"' || C == '\\') {
            Escaped += '\\';
            EscapedSlash += '\\';
        } else if (C == '/') {
            EscapedSlash += '\\';
        }
        Escaped += C;
        EscapedSlash += C;
    }
    std::vector<std::string> Forms{std::string(Secret), Escaped, EscapedSlash};
    std::sort(Forms.begin(), Forms.end());
    Forms.erase(std::unique(Forms.begin(), Forms.end()), Forms.end());
    return Forms;
}

// Three of a character that none of Forms holds, or empty when every candidate is taken.
std::string MarkFor(const std::vector<std::string>& Forms) {
    for (char C : std::string_view("*#~?_+-=%@!^|:<>")) {
        if (std::none_of(Forms.begin(), Forms.end(),
                         [C](const std::string& Form) { return Form.find(C) != std::string::npos; }))
            return std::string(3, C);
    }
    return {};
}

} // namespace

std::string OneLineText(std::string_view Text) {
    std::u16string Units = Utf8ToUtf16(Text);
    std::replace_if(Units.begin(), Units.end(), IsLineBreaking, u' ');
    return Utf16ToUtf8(Units);
}

std::string CutText(std::string_view Text, std::size_t MaxCharacters) {
    std::size_t Characters = 0;
    for (std::size_t Pos = 0; Pos < Text.size(); ++Pos) {
        // A character starts at every byte that is not a UTF-8 continuation byte.
        if ((static_cast<unsigned char>(Text[Pos]) & 0xC0) == 0x80)
            continue;
        if (Characters++ == MaxCharacters)
            return std::string(Text.substr(0, Pos)) + "...";
    }
    return std::string(Text);
}

std::string WithoutSecret(std::string_view Text, std::string_view Secret) {
    if (Secret.empty())
        return std::string(Text);
    const std::vector<std::string> Forms = SecretForms(Secret);
    std::vector<bool> Covered(Text.size(), false);
    bool Found = false;
    for (const std::string& Form : Forms) {
        std::size_t CoveredUpTo = 0; // occurrences come in order, so each byte is marked once per form
        for (std::size_t At = Text.find(Form); At != std::string_view::npos; At = Text.find(Form, At + 1)) {
            std::fill(Covered.begin() + static_cast<std::ptrdiff_t>(std::max(At, CoveredUpTo)),
                      Covered.begin() + static_cast<std::ptrdiff_t>(At + Form.size()), true);
            CoveredUpTo = At + Form.size();
            Found = true;
        }
    }
    if (!Found)
        return std::string(Text);
    const std::string Mark = MarkFor(Forms);
    if (Mark.empty())
        return "(not shown, as it could hold the API token)";
    std::string Result;
    Result.reserve(Text.size());
    for (std::size_t Pos = 0; Pos < Text.size(); ++Pos) {
        if (!Covered[Pos])
            Result += Text[Pos];
        else if (Pos == 0 || !Covered[Pos - 1])
            Result += Mark;
    }
    return Result;
}

std::string ServiceText(std::string_view Text, std::string_view Secret) {
    std::string Cut = CutText(WithoutSecret(OneLineText(Text), Secret));
    // The "..." of the cut could complete the secret with what comes before it.
    return WithoutSecret(Cut, Secret);
}
