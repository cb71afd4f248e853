#include "settings/MainWindowChoices.h"

#include "common/WholeNumber.h"
#include "settings/Settings.h"

#include <string_view>

namespace {

constexpr std::string_view Section = "MainWindow";
constexpr std::string_view ShockerIdKey = "ShockerId";
constexpr std::string_view StimulusTypeKey = "StimulusType";
constexpr std::string_view IntensityKey = "Intensity";
constexpr std::string_view TitleSearchTextKey = "TitleSearchText";

std::int32_t ReadNumber(const TSettings& Settings, std::string_view Key, std::int32_t Min, std::int32_t Max,
                        std::int32_t Default) {
    std::int32_t Value = 0;
    if (!TryStrToWholeNumber(Settings.ReadString(Section, Key, ""), Value) || Value < Min || Value > Max)
        return Default;
    return Value;
}

} // namespace

TMainWindowChoices TMainWindowChoices::ReadFrom(const TSettings& Settings) {
    TMainWindowChoices Choices;
    Choices.ShockerId = Settings.ReadString(Section, ShockerIdKey, Choices.ShockerId);
    Choices.StimulusType = static_cast<TStimulusType>(
        ReadNumber(Settings, StimulusTypeKey, 0, static_cast<std::int32_t>(StimulusTypeNames.size()) - 1,
                   Choices.StimulusType));
    Choices.Intensity = ReadNumber(Settings, IntensityKey, MinIntensity, MaxIntensity, Choices.Intensity);
    // An empty text is a choice too: only a missing one gives the default.
    Choices.TitleSearchText = Settings.ReadString(Section, TitleSearchTextKey, Choices.TitleSearchText);
    return Choices;
}

void TMainWindowChoices::WriteTo(TSettings& Settings) const {
    Settings.WriteString(Section, ShockerIdKey, ShockerId);
    Settings.WriteString(Section, StimulusTypeKey, std::to_string(StimulusType));
    Settings.WriteString(Section, IntensityKey, std::to_string(Intensity));
    Settings.WriteString(Section, TitleSearchTextKey, TitleSearchText);
}
