#include "settings/Settings.h"

#include "common/DataFilePath.h"
#include "common/WholeNumber.h"

#include <charconv>
#include <exception>
#include <sstream>
#include <stdexcept>

namespace {

constexpr std::string_view GeneralSection = "General";
constexpr std::string_view ShowWelcomeMessageKey = "ShowWelcomeMessage";
constexpr std::string_view GuardRailsSection = "GuardRails";
constexpr std::string_view GuardRailSendsSection = "GuardRailSends";
constexpr std::string_view TimesKey = "Times";

// The guard rails' keys and the member each fills.
struct TGuardRailKey {
    std::string_view Key;
    int TGuardRailOptions::*Member;
    int Least;
    int Most;
    int Off;
};
constexpr TGuardRailKey GuardRailKeys[] = {
    {"Cooldown", &TGuardRailOptions::CooldownSeconds, 0, 7 * 24 * 3600, 0},
    {"HourlyCap", &TGuardRailOptions::HourlyCap, 0, 1000000, 0},
    {"DailyCap", &TGuardRailOptions::DailyCap, 0, 1000000, 0},
    {"RampMinutes", &TGuardRailOptions::RampMinutes, 0, 24 * 60, 0},
    {"RampStep", &TGuardRailOptions::RampStep, 0, 100, 0},
    {"RampCeiling", &TGuardRailOptions::RampCeiling, 1, 100, 100},
    {"Ceiling", &TGuardRailOptions::Ceiling, 1, 100, 100},
};
constexpr std::string_view RampKey = "Ramp";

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

TGuardRailOptions TSettings::GuardRailOptions() const {
    TGuardRailOptions Options;
    auto Read = [this](std::string_view Key, int Least, int Most, int Off) {
        std::int32_t Value = 0;
        if (!TryStrToWholeNumber(IniFile.ReadString(GuardRailsSection, Key, ""), Value) || Value < Least ||
            Value > Most)
            return Off;
        return static_cast<int>(Value);
    };
    for (const TGuardRailKey& Key : GuardRailKeys)
        Options.*Key.Member = Read(Key.Key, Key.Least, Key.Most, Key.Off);
    Options.Ramp = Read(RampKey, 0, 1, 0) == 1;
    return Options;
}

void TSettings::SetGuardRailOptions(const TGuardRailOptions& Options) {
    for (const TGuardRailKey& Key : GuardRailKeys)
        IniFile.WriteString(GuardRailsSection, Key.Key, std::to_string(Options.*Key.Member));
    IniFile.WriteString(GuardRailsSection, RampKey, Options.Ramp ? "1" : "0");
}

std::vector<std::int64_t> TSettings::GuardRailSends() const {
    std::vector<std::int64_t> Seconds;
    std::istringstream Words(IniFile.ReadString(GuardRailSendsSection, TimesKey, ""));
    for (std::string Word; Words >> Word;) {
        std::int64_t Value = 0;
        const auto [End, Error] = std::from_chars(Word.data(), Word.data() + Word.size(), Value);
        if (Error == std::errc() && End == Word.data() + Word.size())
            Seconds.push_back(Value);
    }
    return Seconds;
}

void TSettings::SetGuardRailSends(const std::vector<std::int64_t>& Seconds) {
    std::string Text;
    for (std::int64_t Value : Seconds)
        Text += (Text.empty() ? "" : " ") + std::to_string(Value);
    IniFile.WriteString(GuardRailSendsSection, TimesKey, Text);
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
