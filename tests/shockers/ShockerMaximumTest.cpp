#include "shockers/ShockerMaximum.h"

#include "support/ErrorOf.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

TEST(ShockerMaximum, AMaximumThatCannotBeReadSendsNothing) {
    TPiShockShocker Band("{id}", "Band");
    Band.MaxIntensity = " 40";
    EXPECT_EQ(ShockerMaximum(Band), 40);
    Band.MaxIntensity = "";
    EXPECT_EQ(ShockerMaximum(Band), std::nullopt);
    for (const char* Maximum : {"0", "101", "forty", "40%", "-5"}) {
        TPiShockShocker Collar("{id}", "Collar");
        Collar.MaxIntensity = Maximum;
        EXPECT_EQ(
            ErrorOf([&] { ShockerMaximum(Collar); }),
            "The maximum intensity of \"Collar\" is \"" + std::string(Maximum) +
                "\", not a whole number from 1 to 100, so nothing was sent. Correct it with \"Configure "
                "shockers\".");
    }
}

} // namespace
