#include "gui/ShockerSettingRows.h"

#include "common/Blanks.h"
#include "common/WholeNumber.h"
#include "devices/OpenShockDevice.h"
#include "shockers/ShockerMaximum.h"

#include <algorithm>

namespace {

// Each model's rows and the field behind each row, in display order.
struct TPavlokRow {
    std::string_view Label;
    std::string TPavlokShocker::*Field;
};
struct TPiShockRow {
    std::string_view Label;
    std::string TPiShockShocker::*Field;
};
struct TOpenShockRow {
    std::string_view Label;
    std::string TOpenShockShocker::*Field;
};

constexpr std::array PavlokRows{TPavlokRow{"API token", &TPavlokShocker::ApiToken}};
constexpr std::array PiShockRows{
    TPiShockRow{"Username", &TPiShockShocker::Username}, TPiShockRow{"API key", &TPiShockShocker::ApiKey},
    TPiShockRow{"User ID", &TPiShockShocker::UserId}, TPiShockRow{"Client ID", &TPiShockShocker::ClientId},
    TPiShockRow{"Shocker ID", &TPiShockShocker::ShockerId}};
constexpr std::array OpenShockRows{
    TOpenShockRow{OpenShockTokenSettingLabel, &TOpenShockShocker::Token},
    TOpenShockRow{OpenShockShockerIdSettingLabel, &TOpenShockShocker::ShockerId},
    TOpenShockRow{OpenShockServerSettingLabel, &TOpenShockShocker::Server}};

std::string RowValue(const TSettingRows& Rows, std::string_view Label) {
    auto Row =
        std::find_if(Rows.begin(), Rows.end(), [Label](const TSettingRow& R) { return R.first == Label; });
    return Row == Rows.end() ? std::string() : Row->second;
}

template <typename TKind, typename TRowTable>
void FillModelRows(const TKind& Shocker, const TRowTable& Table, TSettingRows& Rows) {
    for (const auto& Row : Table)
        Rows.emplace_back(Row.Label, Shocker.*(Row.Field));
}

template <typename TKind, typename TRowTable>
void ReadModelRows(const TSettingRows& Rows, const TRowTable& Table, TKind& Shocker) {
    for (const auto& Row : Table)
        Shocker.*(Row.Field) = RowValue(Rows, Row.Label);
}

} // namespace

bool IsIntegerSettingLabel(std::string_view Label) {
    return std::find(IntegerSettingLabels.begin(), IntegerSettingLabels.end(), Label) !=
           IntegerSettingLabels.end();
}

bool IsDigitsOnlySettingLabel(std::string_view Label) {
    return IsIntegerSettingLabel(Label) || Label == MaxIntensitySettingLabel;
}

void FillSettingRows(const TShocker& Shocker, TSettingRows& Rows) {
    Rows.clear();
    Rows.emplace_back(NameSettingLabel, Shocker.Name);
    if (const auto* Pavlok = dynamic_cast<const TPavlokShocker*>(&Shocker))
        FillModelRows(*Pavlok, PavlokRows, Rows);
    else if (const auto* PiShock = dynamic_cast<const TPiShockShocker*>(&Shocker))
        FillModelRows(*PiShock, PiShockRows, Rows);
    else if (const auto* OpenShock = dynamic_cast<const TOpenShockShocker*>(&Shocker))
        FillModelRows(*OpenShock, OpenShockRows, Rows);
    Rows.emplace_back(MaxIntensitySettingLabel, Shocker.MaxIntensity.value_or(""));
}

void ReadSettingRows(const TSettingRows& Rows, TShocker& Shocker) {
    Shocker.Name = RowValue(Rows, NameSettingLabel);
    if (auto* Pavlok = dynamic_cast<TPavlokShocker*>(&Shocker))
        ReadModelRows(Rows, PavlokRows, *Pavlok);
    else if (auto* PiShock = dynamic_cast<TPiShockShocker*>(&Shocker))
        ReadModelRows(Rows, PiShockRows, *PiShock);
    else if (auto* OpenShock = dynamic_cast<TOpenShockShocker*>(&Shocker))
        ReadModelRows(Rows, OpenShockRows, *OpenShock);
    std::string Maximum = RowValue(Rows, MaxIntensitySettingLabel);
    if (Shocker.MaxIntensity || !TrimBlanks(Maximum).empty())
        Shocker.MaxIntensity = std::move(Maximum);
}

bool ValidateSetting(std::string_view Label, std::string_view Value, std::string& Message) {
    Message.clear();
    if (Label == NameSettingLabel && TrimBlanks(Value).empty()) {
        Message = "Each shocker needs a name.";
        return false;
    }
    if (IsIntegerSettingLabel(Label) && !IsWholeNumber(Value)) {
        Message = std::string(Label) + " must be a whole number.";
        return false;
    }
    if (std::optional<std::int32_t> Maximum;
        Label == MaxIntensitySettingLabel && !TryReadMaxIntensity(Value, Maximum)) {
        Message = "The maximum intensity must be a whole number from " + std::to_string(LeastMaxIntensity) +
                  " to " + std::to_string(MostMaxIntensity) + ", or blank for none.";
        return false;
    }
    if (Label == OpenShockShockerIdSettingLabel && !IsOpenShockShockerId(Value)) {
        Message =
            std::string(Label) +
            " must be the shocker's id as OpenShock shows it, such as 0b6a2f4e-3c1d-4e5f-8a9b-7c6d5e4f3a2b.";
        return false;
    }
    if (Label == OpenShockServerSettingLabel) {
        // Blank stands for the public server.
        try {
            ParseOpenShockServer(Value);
        } catch (const EOpenShockError& Error) {
            Message = Error.what();
            return false;
        }
    }
    return true;
}

bool FindInvalidSetting(const TShocker& Shocker, std::string& Label, std::string& Message) {
    Label.clear();
    Message.clear();
    TSettingRows Rows;
    FillSettingRows(Shocker, Rows);
    for (const auto& [RowLabel, Value] : Rows) {
        if (!ValidateSetting(RowLabel, Value, Message)) {
            Label = RowLabel;
            return true;
        }
    }
    return false;
}
