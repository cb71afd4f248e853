#include "shockers/ShockerMaximum.h"

#include "common/WholeNumber.h"

#include <stdexcept>

namespace {

bool IsBlankText(std::string_view Text) {
    for (char C : Text)
        if (static_cast<unsigned char>(C) > 32)
            return false;
    return true;
}

} // namespace

bool TryReadMaxIntensity(std::string_view Text, std::optional<std::int32_t>& Maximum) {
    if (IsBlankText(Text)) {
        Maximum.reset();
        return true;
    }
    std::int32_t Value = 0;
    if (!TryStrToWholeNumber(Text, Value) || Value < LeastMaxIntensity || Value > MostMaxIntensity)
        return false;
    Maximum = Value;
    return true;
}

std::optional<std::int32_t> ShockerMaximum(const TShocker& Shocker) {
    std::optional<std::int32_t> Maximum;
    if (Shocker.MaxIntensity && !TryReadMaxIntensity(*Shocker.MaxIntensity, Maximum))
        throw std::runtime_error("The maximum intensity of \"" + Shocker.Name + "\" is \"" +
                                 *Shocker.MaxIntensity + "\", not a whole number from " +
                                 std::to_string(LeastMaxIntensity) + " to " +
                                 std::to_string(MostMaxIntensity) +
                                 ", so nothing was sent. Correct it with \"Configure shockers\".");
    return Maximum;
}
