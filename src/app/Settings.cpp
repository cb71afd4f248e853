#include "app/Settings.h"

#include "common/DataFilePath.h"

namespace {

constexpr std::string_view GeneralSection = "General";
constexpr std::string_view ShowWelcomeMessageKey = "ShowWelcomeMessage";

} // namespace

TSettings::TSettings() : IniFile(GetDataFilePath("settings.dat")) {}

TSettings::~TSettings() {
    try {
        if (IniFile.HasUnsavedChanges())
            IniFile.UpdateFile();
    } catch (...) {
    }
}

bool TSettings::ShowWelcomeMessage() const {
    const std::string Value = IniFile.ReadString(GeneralSection, ShowWelcomeMessageKey, "");
    return Value.empty() || Value.front() == '1';
}

void TSettings::SetShowWelcomeMessage(bool Value) {
    IniFile.WriteString(GeneralSection, ShowWelcomeMessageKey, Value ? "1" : "0");
}

void TSettings::Save() {
    IniFile.UpdateFile();
}
