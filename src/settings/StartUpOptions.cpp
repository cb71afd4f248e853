#include "settings/StartUpOptions.h"

#include "settings/Settings.h"

#include <string>
#include <string_view>

namespace {

constexpr std::string_view Section = "StartUp";
constexpr std::string_view StartWatchingKey = "StartWatching";

} // namespace

bool ReadStartWatchingOption(const TSettings& Settings) {
    const std::string Value = Settings.ReadString(Section, StartWatchingKey, "");
    return !Value.empty() && Value.front() == '1';
}

void WriteStartWatchingOption(TSettings& Settings, bool Value) {
    Settings.WriteString(Section, StartWatchingKey, Value ? "1" : "0");
}
