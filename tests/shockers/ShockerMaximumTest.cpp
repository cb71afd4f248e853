#include "shockers/ShockerMaximum.h"

#include "support/ErrorOf.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

TEST(ShockerMaximum, HoldsEveryStimulusDownAfterTheGuardRails) {
    struct TCase {
        std::optional<std::string> Maximum; // the shocker's, as the list file holds it
        std::int32_t Chosen;
        TStimulusIntensity Decided; // what the guard rails made of it
        bool RampedUp;
        TStimulusIntensity Sent;
    };
    const TCase Cases[] = {
        // No maximum, or one above the stimulus: the guard rails' answer goes out as it is.
        {std::nullopt, 70, {70, ""}, false, {70, ""}},
        {"", 70, {70, ""}, false, {70, ""}},
        {" 100", 70, {80, " (ramped up from 70)"}, true, {80, " (ramped up from 70)"}},
        {"40", 40, {40, ""}, false, {40, ""}},
        {"40",
         70,
         {30, " (chosen 70, held to the ceiling of 30)"},
         false,
         {30, " (chosen 70, held to the ceiling of 30)"}},
        // Held down, the note says by what; the guard rails' ceiling no longer set the intensity.
        {"40", 70, {70, ""}, false, {40, " (chosen 70, held to this shocker's maximum of 40)"}},
        {"$28",
         70,
         {50, " (chosen 70, held to the ceiling of 50)"},
         false,
         {40, " (chosen 70, held to this shocker's maximum of 40)"}},
        {"40",
         30,
         {50, " (ramped up from 30)"},
         true,
         {40, " (ramped up from 30, held to this shocker's maximum of 40)"}},
        {"40",
         30,
         {75, " (ramped up from 30, held to the ceiling of 75)"},
         true,
         {40, " (ramped up from 30, held to this shocker's maximum of 40)"}},
        {"1", 100, {100, ""}, false, {1, " (chosen 100, held to this shocker's maximum of 1)"}},
    };
    for (const TCase& Case : Cases) {
        TPavlokShocker Shocker("{id}", "Band");
        Shocker.MaxIntensity = Case.Maximum;
        const TStimulusIntensity Sent =
            HoldToShockerMaximum(Shocker, Case.Chosen, Case.Decided, Case.RampedUp);
        EXPECT_EQ(Sent.Intensity, Case.Sent.Intensity)
            << Case.Maximum.value_or("none") << " " << Case.Decided.Note;
        EXPECT_EQ(Sent.Note, Case.Sent.Note) << Case.Maximum.value_or("none") << " " << Case.Decided.Note;
    }

    // A test stimulus is held the same way.
    TPiShockShocker Collar("{id}", "Collar");
    Collar.MaxIntensity = "25";
    EXPECT_EQ(HoldToShockerMaximum(Collar, 60).Intensity, 25);
    EXPECT_EQ(HoldToShockerMaximum(Collar, 60).Note, " (chosen 60, held to this shocker's maximum of 25)");
    EXPECT_EQ(HoldToShockerMaximum(Collar, 20).Note, "");
}

TEST(ShockerMaximum, AMaximumThatCannotBeReadSendsNothing) {
    for (const char* Maximum : {"0", "101", "forty", "40%", "-5"}) {
        TPiShockShocker Collar("{id}", "Collar");
        Collar.MaxIntensity = Maximum;
        EXPECT_EQ(
            ErrorOf([&] { HoldToShockerMaximum(Collar, 10); }),
            "The maximum intensity of \"Collar\" is \"" + std::string(Maximum) +
                "\", not a whole number from 1 to 100, so nothing was sent. Correct it with \"Configure "
                "shockers\".");
    }
}

} // namespace
