#pragma once

#include "shockers/Shockers.h"

#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The settings of one shocker as the configure dialog shows them: label and value, in display order. The
// labels are texts of the dialog, not the keys of the shocker list file.
using TSettingRow = std::pair<std::string, std::string>;
using TSettingRows = std::vector<TSettingRow>;

inline constexpr std::string_view NameSettingLabel = "Name";
// An OpenShock shocker's rows. Its id is a GUID, not a whole number, so it has a label of its own.
inline constexpr std::string_view OpenShockTokenSettingLabel = "API token";
inline constexpr std::string_view OpenShockShockerIdSettingLabel = "Shocker GUID";
inline constexpr std::string_view OpenShockServerSettingLabel = "Server";
// The rows that must hold a whole number before the dialog may close.
inline constexpr std::array<std::string_view, 3> IntegerSettingLabels{"User ID", "Client ID", "Shocker ID"};

// Every kind's last row: the shocker's maximum intensity, blank for none.
inline constexpr std::string_view MaxIntensitySettingLabel = "Maximum intensity (%)";

bool IsIntegerSettingLabel(std::string_view Label);
// The rows whose editor takes digits only: the whole numbers and the maximum intensity.
bool IsDigitsOnlySettingLabel(std::string_view Label);

// Rows becomes the "Name" row followed by the rows of the shocker's model and the maximum intensity, with the
// current values.
void FillSettingRows(const TShocker& Shocker, TSettingRows& Rows);
// Copies the rows into the shocker's Name, the fields of its model and its maximum intensity; a missing row
// gives empty text. A maximum left blank that was never set stays unset, so the list file is not changed by
// it.
void ReadSettingRows(const TSettingRows& Rows, TShocker& Shocker);

// False, with Message set to the sentence for the user, when the value breaks the rule of its row.
bool ValidateSetting(std::string_view Label, std::string_view Value, std::string& Message);
// True, with Label and Message set, for the first row of the shocker that fails ValidateSetting.
bool FindInvalidSetting(const TShocker& Shocker, std::string& Label, std::string& Message);
