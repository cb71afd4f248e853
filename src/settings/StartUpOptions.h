#pragma once

class TSettings;

// "Start watching when Nudgekit starts": off unless the settings say "1" (section "StartUp").
bool ReadStartWatchingOption(const TSettings& Settings);
void WriteStartWatchingOption(TSettings& Settings, bool Value);
