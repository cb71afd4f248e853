#include "shockers/ShockerMaximum.h"

#include "common/Blanks.h"
#include "common/WholeNumber.h"

#include <stdexcept>

bool TryReadMaxIntensity(std::string_view Text, std::optional<std::int32_t>& Maximum) {
    if (TrimBlanks(Text).empty()) {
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
