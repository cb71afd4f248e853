#include "settings/Settings.h"

#include "common/WholeNumber.h"
#include "platform/DataFilePath.h"
#include "platform/IniFile.h"
#include "settings/GuardRailKeys.h"

#include <charconv>
#include <exception>
#include <sstream>
#include <stdexcept>

namespace {

constexpr std::string_view GeneralSection = "General";
constexpr std::string_view ShowWelcomeMessageKey = "ShowWelcomeMessage";
constexpr std::string_view GuardRailSendsSection = "GuardRailSends";
constexpr std::string_view TimesKey = "Times";

constexpr std::string_view LastKey = "Last";
// No value the file can hold: values are trimmed and hold no line breaks.
constexpr std::string_view MissingValue = "\n";

// How to go on, after why the limits could not be read.
constexpr std::string_view BadValueAdvice =
    " Correct it in the Options dialog or in the file, or remove the file to start without limits.";
constexpr std::string_view UnreadableFileAdvice =
    " The limits on stimuli in it cannot be read. Correct the file, or remove it to start without limits.";

std::string RangeText(int Least, int Most) {
    if (Least == 0 && Most == 1)
        return "0 or 1";
    return "a whole number from " + std::to_string(Least) + " to " + std::to_string(Most);
}

TIniDocument OpenSettingsFile() {
    return ReadIniFile(GetDataFilePath("settings.dat"));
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
    Write(GeneralSection, ShowWelcomeMessageKey, Value ? "1" : "0");
}

TGuardRailOptions TSettings::GuardRailOptions() const {
    return ReadGuardRailOptions(nullptr);
}

TGuardRailOptions TSettings::GuardRailOptionsToEdit() const {
    std::vector<std::string> Ignored;
    return ReadGuardRailOptions(&Ignored);
}

void TSettings::CheckReadable() const {
    if (ReadErrorText.empty())
        return;
    std::string Message = ReadErrorText;
    if (!Message.ends_with('.'))
        Message += '.';
    throw ELimitsUnusable(Message + std::string(UnreadableFileAdvice));
}

int TSettings::ReadCheckedNumber(std::string_view Section, std::string_view Key, int Least, int Most,
                                 int Default, std::vector<std::string>* Problems,
                                 std::string_view AllowedText, bool (*Allowed)(int)) const {
    // A missing key is the default; a value that is there but cannot be used is never taken as off.
    const std::string Text = IniFile.ReadString(Section, Key, MissingValue);
    if (Text == MissingValue)
        return Default;
    std::int32_t Value = 0;
    const bool Usable = TryStrToWholeNumber(Text, Value) && Value >= Least && Value <= Most &&
                        (Allowed == nullptr || Allowed(Value));
    if (Usable)
        return Value;
    const std::string Why = "\"" + std::string(Key) + "=" + Text + "\" in [" + std::string(Section) +
                            "] is not " +
                            (AllowedText.empty() ? RangeText(Least, Most) : std::string(AllowedText)) + ".";
    if (Problems == nullptr)
        throw ELimitsUnusable("The limits on stimuli in \"" + IniFile.FilePath() +
                              "\" cannot be used: " + Why + std::string(BadValueAdvice));
    Problems->push_back(Why);
    return Default;
}

TGuardRailOptions TSettings::ReadGuardRailOptions(std::vector<std::string>* Problems) const {
    if (Problems == nullptr)
        CheckReadable();
    const TGuardRailOptions Defaults;
    TGuardRailOptions Options;
    for (const TGuardRailKey& Key : GuardRailKeys)
        Options.*Key.Member = ReadCheckedNumber(GuardRailsSection, Key.Key, Key.Least, Key.Most,
                                                Defaults.*Key.Member, Problems);
    Options.Ramp =
        ReadCheckedNumber(GuardRailsSection, GuardRailRampKey, 0, 1, Defaults.Ramp ? 1 : 0, Problems) == 1;
    return Options;
}

TWarnFirstOptions TSettings::WarnFirstOptions() const {
    return ReadWarnFirstOptions(nullptr);
}

TWarnFirstOptions TSettings::WarnFirstOptionsToEdit() const {
    std::vector<std::string> Ignored;
    return ReadWarnFirstOptions(&Ignored);
}

std::vector<std::string> TSettings::OptionsProblems() const {
    std::vector<std::string> Problems;
    if (!ReadErrorText.empty())
        Problems.push_back(ReadErrorText.ends_with('.') ? ReadErrorText : ReadErrorText + ".");
    ReadGuardRailOptions(&Problems);
    ReadWarnFirstOptions(&Problems);
    return Problems;
}

TWarnFirstOptions TSettings::ReadWarnFirstOptions(std::vector<std::string>* Problems) const {
    if (Problems == nullptr)
        CheckReadable();
    const TWarnFirstOptions Defaults;
    TWarnFirstOptions Options;
    Options.Enabled = ReadCheckedNumber(WarnFirstSection, WarnFirstEnabledKey, 0, 1, 0, Problems) == 1;
    Options.Stimulus = static_cast<TStimulusType>(ReadCheckedNumber(
        WarnFirstSection, WarnFirstStimulusKey, 0, 2, Defaults.Stimulus, Problems, "0 (Vibrate) or 2 (Beep)",
        [](int Value) { return IsWarningStimulus(static_cast<TStimulusType>(Value)); }));
    Options.Intensity = ReadCheckedNumber(WarnFirstSection, WarnFirstIntensityKey, LeastWarnFirstIntensity,
                                          MostWarnFirstIntensity, Defaults.Intensity, Problems);
    Options.Seconds = ReadCheckedNumber(WarnFirstSection, WarnFirstSecondsKey, LeastWarnFirstSeconds,
                                        MostWarnFirstSeconds, Defaults.Seconds, Problems);
    return Options;
}

void TSettings::SetWarnFirstOptions(const TWarnFirstOptions& Options) {
    Write(WarnFirstSection, WarnFirstEnabledKey, Options.Enabled ? "1" : "0");
    Write(WarnFirstSection, WarnFirstStimulusKey, std::to_string(Options.Stimulus));
    Write(WarnFirstSection, WarnFirstIntensityKey, std::to_string(Options.Intensity));
    Write(WarnFirstSection, WarnFirstSecondsKey, std::to_string(Options.Seconds));
}

void TSettings::SetWarnFirstOptions(const TWarnFirstOptions& Options, const TWarnFirstOptions& Shown) {
    if (Options.Enabled != Shown.Enabled)
        Write(WarnFirstSection, WarnFirstEnabledKey, Options.Enabled ? "1" : "0");
    if (Options.Stimulus != Shown.Stimulus)
        Write(WarnFirstSection, WarnFirstStimulusKey, std::to_string(Options.Stimulus));
    if (Options.Intensity != Shown.Intensity)
        Write(WarnFirstSection, WarnFirstIntensityKey, std::to_string(Options.Intensity));
    if (Options.Seconds != Shown.Seconds)
        Write(WarnFirstSection, WarnFirstSecondsKey, std::to_string(Options.Seconds));
}

void TSettings::SetGuardRailOptions(const TGuardRailOptions& Options) {
    for (const TGuardRailKey& Key : GuardRailKeys)
        Write(GuardRailsSection, Key.Key, std::to_string(Options.*Key.Member));
    Write(GuardRailsSection, GuardRailRampKey, Options.Ramp ? "1" : "0");
}

void TSettings::SetGuardRailOptions(const TGuardRailOptions& Options, const TGuardRailOptions& Shown) {
    for (const TGuardRailKey& Key : GuardRailKeys)
        if (Options.*Key.Member != Shown.*Key.Member)
            Write(GuardRailsSection, Key.Key, std::to_string(Options.*Key.Member));
    if (Options.Ramp != Shown.Ramp)
        Write(GuardRailsSection, GuardRailRampKey, Options.Ramp ? "1" : "0");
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
    Write(GuardRailSendsSection, TimesKey, Text);
}

std::optional<std::int64_t> TSettings::GuardRailLastSend() const {
    const std::string Text = IniFile.ReadString(GuardRailSendsSection, LastKey, "");
    std::int64_t Value = 0;
    const auto [End, Error] = std::from_chars(Text.data(), Text.data() + Text.size(), Value);
    if (Text.empty() || Error != std::errc() || End != Text.data() + Text.size())
        return std::nullopt;
    return Value;
}

void TSettings::SetGuardRailLastSend(std::int64_t Seconds) {
    Write(GuardRailSendsSection, LastKey, std::to_string(Seconds));
}

std::string TSettings::ReadString(std::string_view Section, std::string_view Key,
                                  std::string_view Default) const {
    return IniFile.ReadString(Section, Key, Default);
}

void TSettings::WriteString(std::string_view Section, std::string_view Key, std::string_view Value) {
    Write(Section, Key, Value);
}

void TSettings::Write(std::string_view Section, std::string_view Key, std::string_view Value) {
    // A value written as the file already has it is no change.
    if (IniFile.ReadString(Section, Key, MissingValue) == Value)
        return;
    IniFile.WriteString(Section, Key, Value);
    UnsavedKeys.emplace_back(Section, Key);
}

void TSettings::ChangeSections(const std::function<void(TIniDocument&)>& Change) {
    const std::string Before = IniFile.ToBytes();
    Change(IniFile);
    SectionsChanged = SectionsChanged || IniFile.ToBytes() != Before;
}

bool TSettings::ReadAgain() {
    return ReadErrorText.empty() || ReadFile();
}

bool TSettings::ReadFileAgain() {
    return ReadFile();
}

bool TSettings::ReadFile() {
    // A background save still on its way would otherwise be read as missing from the file.
    if (LastWriter)
        LastWriter->Flush();
    TIniDocument Fresh;
    try {
        Fresh = OpenSettingsFile();
    } catch (const std::exception& Error) {
        ReadErrorText = Error.what();
        return false;
    }
    // What was set since the file was last read or written joins what it holds now, as if it had been set
    // after this read. (A file that could not be read at the start left the document empty, so all it holds
    // was set since.)
    for (const auto& [Section, Key] : UnsavedKeys)
        Fresh.WriteString(Section, Key, IniFile.ReadString(Section, Key, ""));
    IniFile = std::move(Fresh);
    ReadErrorText.clear();
    return true;
}

bool TSettings::SaveInBackground(TBackgroundFileWriter& Writer) {
    if (!ReadAgain())
        return false;
    Writer.Write(IniFile.FilePath(), IniFile.ToBytes());
    LastWriter = &Writer;
    UnsavedKeys.clear();
    SectionsChanged = false;
    return true;
}

void TSettings::Save() {
    if (LastWriter)
        LastWriter->Flush();
    if (!ReadAgain()) {
        std::string Message = ReadErrorText;
        if (!Message.ends_with('.'))
            Message += '.';
        throw std::runtime_error(Message +
                                 " The settings were not saved, so that what the file holds is not lost.");
    }
    UpdateIniFile(IniFile);
    UnsavedKeys.clear();
    SectionsChanged = false;
}
