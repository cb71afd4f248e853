#include "app/Settings.h"

#include "common/DataFilePath.h"

#include <exception>
#include <stdexcept>

namespace {

constexpr std::string_view GeneralSection = "General";
constexpr std::string_view ShowWelcomeMessageKey = "ShowWelcomeMessage";

TIniDocument OpenSettingsFile() {
    return TIniDocument(GetDataFilePath("settings.dat"));
}

} // namespace

TSettings::TSettings() {
    try {
        IniFile = OpenSettingsFile();
    } catch (const std::exception& Error) {
        ReadErrorText = Error.what();
    }
}

TSettings::~TSettings() {
    try {
        if (IniFile.HasUnsavedChanges())
            Save();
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
    if (!ReadErrorText.empty()) {
        TIniDocument Fresh;
        try {
            Fresh = OpenSettingsFile();
        } catch (const std::exception& Error) {
            std::string Message = Error.what();
            if (!Message.ends_with('.'))
                Message += '.';
            throw std::runtime_error(Message + " The settings were not saved, so that what the file holds is "
                                               "not lost.");
        }
        // The file reads again: our one setting joins what it holds, as if it had been read at the start.
        const std::string Value = IniFile.ReadString(GeneralSection, ShowWelcomeMessageKey, "");
        if (!Value.empty())
            Fresh.WriteString(GeneralSection, ShowWelcomeMessageKey, Value);
        IniFile = std::move(Fresh);
        ReadErrorText.clear();
    }
    IniFile.UpdateFile();
}
