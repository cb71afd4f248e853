#pragma once

#include "common/IniDocument.h"
#include "settings/WatchRuleSettings.h"

#include <string>
#include <vector>

// The watch rules' reading and writing on the document itself (see WatchRuleSettings.h, whose functions
// call these on the settings file's document). FilePath() names the file in the messages.
std::vector<TStoredWatchRule> ReadWatchRules(const TIniDocument& Document,
                                             const std::vector<std::string>& KnownShockerIds);
TWatchRulesToEdit ReadWatchRulesToEdit(const TIniDocument& Document);
void WriteWatchRules(TIniDocument& Document, const std::vector<TEditedWatchRule>& Rules);
std::string ReadMainWindowSchedule(const TIniDocument& Document);
