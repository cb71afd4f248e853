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

std::string TSettings::ReadString(std::string_view Section, std::string_view Key,
                                  std::string_view Default) const {
    return IniFile.ReadString(Section, Key, Default);
}

void TSettings::WriteString(std::string_view Section, std::string_view Key, std::string_view Value) {
    IniFile.WriteString(Section, Key, Value);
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
        // The file reads again. The document started empty, so all it holds now was set since; that joins
        // what the file holds, as if it had been read at the start.
        for (const std::string& Section : IniFile.ReadSections())
            for (const std::string& Key : IniFile.ReadKeys(Section))
                Fresh.WriteString(Section, Key, IniFile.ReadString(Section, Key, ""));
        IniFile = std::move(Fresh);
        ReadErrorText.clear();
    }
    IniFile.UpdateFile();
}
