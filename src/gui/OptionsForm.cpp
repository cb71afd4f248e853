#include "gui/OptionsForm.h"

#include "gui/OkCancelRow.h"
#include "gui/StartUpOptionsBox.h"
#include "gui/WarnFirstBox.h"
#include "settings/GuardRailKeys.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// A field for the limit Member, with the range the settings file allows for it.
QSpinBox* MakeSpinEdit(const char* ObjectName, int TGuardRailOptions::*Member, int Value,
                       const QString& OffText, const QString& Suffix, QWidget* Parent) {
    const TGuardRailKey& Key = GuardRailKeyOf(Member);
    auto* Edit = new QSpinBox(Parent);
    Edit->setObjectName(ObjectName);
    Edit->setRange(Key.Least, Key.Most);
    // The value that turns the limit off reads as such, not as a number.
    Edit->setSpecialValueText(OffText);
    Edit->setSuffix(Suffix);
    Edit->setValue(Value);
    return Edit;
}

QGroupBox* MakeGroup(const QString& Caption, const char* ObjectName, QWidget* Parent, QFormLayout*& Rows) {
    auto* Group = new QGroupBox(Caption, Parent);
    Group->setObjectName(ObjectName);
    Rows = new QFormLayout(Group);
    Rows->setContentsMargins(8, 6, 8, 8);
    return Group;
}

} // namespace

TOptionsForm::TOptionsForm(const TGuardRailOptions& Options, QWidget* Owner)
    : QDialog(Owner), FileOptions(Options) {
    setObjectName("OptionsForm");
    setWindowTitle("Options");

    SettingsProblemLabel = new QLabel(this);
    SettingsProblemLabel->setObjectName("SettingsProblemLabel");
    SettingsProblemLabel->setWordWrap(true);
    SettingsProblemLabel->setTextFormat(Qt::PlainText);
    SettingsProblemLabel->setMaximumWidth(420);
    SettingsProblemLabel->hide();

    QFormLayout* Rows = nullptr;
    auto* LimitsGroupBox = MakeGroup(" Stimuli from matches ", "LimitsGroupBox", this, Rows);
    CooldownSpinEdit = MakeSpinEdit("CooldownSpinEdit", &TGuardRailOptions::CooldownSeconds,
                                    Options.CooldownSeconds, "Off", " s", LimitsGroupBox);
    // A match counts once, however many shockers its rule sends to: the person is one.
    Rows->addRow("Least time between two answered matches:", CooldownSpinEdit);
    HourlyCapSpinEdit = MakeSpinEdit("HourlyCapSpinEdit", &TGuardRailOptions::HourlyCap, Options.HourlyCap,
                                     "No cap", "", LimitsGroupBox);
    Rows->addRow("At most answered matches per hour:", HourlyCapSpinEdit);
    DailyCapSpinEdit = MakeSpinEdit("DailyCapSpinEdit", &TGuardRailOptions::DailyCap, Options.DailyCap,
                                    "No cap", "", LimitsGroupBox);
    Rows->addRow("At most answered matches per day:", DailyCapSpinEdit);
    // The ceiling's "off" is its top value, so it has no special text.
    CeilingSpinEdit = MakeSpinEdit("CeilingSpinEdit", &TGuardRailOptions::Ceiling, Options.Ceiling, "", " %",
                                   LimitsGroupBox);
    Rows->addRow("Never stronger than:", CeilingSpinEdit);

    auto* RampGroupBox = MakeGroup(" Intensity ramp ", "RampGroupBox", this, Rows);
    RampCheckBox = new QCheckBox("Each stimulus soon after another is stronger", RampGroupBox);
    RampCheckBox->setObjectName("RampCheckBox");
    RampCheckBox->setChecked(Options.Ramp);
    Rows->addRow(RampCheckBox);
    RampMinutesSpinEdit = MakeSpinEdit("RampMinutesSpinEdit", &TGuardRailOptions::RampMinutes,
                                       Options.RampMinutes, "", " min", RampGroupBox);
    Rows->addRow("When within:", RampMinutesSpinEdit);
    RampStepSpinEdit = MakeSpinEdit("RampStepSpinEdit", &TGuardRailOptions::RampStep, Options.RampStep, "",
                                    " points", RampGroupBox);
    Rows->addRow("Stronger by:", RampStepSpinEdit);
    // The check box turns the ramp off, so its minutes and step start at 1 here, where the file also takes
    // 0 for a ramp that was never set.
    RampMinutesSpinEdit->setMinimum(std::max(RampMinutesSpinEdit->minimum(), 1));
    RampStepSpinEdit->setMinimum(std::max(RampStepSpinEdit->minimum(), 1));
    RampCeilingSpinEdit = MakeSpinEdit("RampCeilingSpinEdit", &TGuardRailOptions::RampCeiling,
                                       Options.RampCeiling, "", " %", RampGroupBox);
    Rows->addRow("Up to:", RampCeilingSpinEdit);

    WarnFirstBox = new TWarnFirstBox(this);
    StartUpOptionsBox = new TStartUpOptionsBox(this);

    const TOkCancelRow Foot = MakeOkCancelRow(this);
    OKButton = Foot.OK;
    CancelButton = Foot.Cancel;
    QHBoxLayout* Buttons = Foot.Layout;

    auto* Layout = new QVBoxLayout(this);
    Layout->setContentsMargins(8, 8, 8, 8);
    Layout->addWidget(SettingsProblemLabel);
    Layout->addWidget(LimitsGroupBox);
    Layout->addWidget(RampGroupBox);
    Layout->addWidget(WarnFirstBox);
    Layout->addWidget(StartUpOptionsBox);
    Layout->addLayout(Buttons);
    Layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(RampCheckBox, &QCheckBox::toggled, this, &TOptionsForm::RampCheckBoxClick);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    RampCheckBoxClick();
    OpenedOptions = GetOptions();
}

void TOptionsForm::ShowSettingsProblems(const std::vector<std::string>& Problems) {
    std::string Text;
    for (const std::string& Problem : Problems)
        Text += " " + Problem;
    SettingsProblemLabel->setText(
        QString::fromStdString("Some values in the settings file cannot be used, so their fields show the "
                               "defaults; OK leaves a value you do not change as the file has it." +
                               Text));
    SettingsProblemLabel->setVisible(!Problems.empty());
}

TGuardRailOptions TOptionsForm::ShownOptions() const {
    TGuardRailOptions Shown = OpenedOptions;
    if (!Shown.Ramp && RampCheckBox->isChecked())
        for (int TGuardRailOptions::*Member :
             {&TGuardRailOptions::RampMinutes, &TGuardRailOptions::RampStep, &TGuardRailOptions::RampCeiling})
            Shown.*Member = FileOptions.*Member;
    return Shown;
}

void TOptionsForm::RampCheckBoxClick() {
    const bool On = RampCheckBox->isChecked();
    RampMinutesSpinEdit->setEnabled(On);
    RampStepSpinEdit->setEnabled(On);
    RampCeilingSpinEdit->setEnabled(On);
}

TGuardRailOptions TOptionsForm::GetOptions() const {
    TGuardRailOptions Options;
    Options.CooldownSeconds = CooldownSpinEdit->value();
    Options.HourlyCap = HourlyCapSpinEdit->value();
    Options.DailyCap = DailyCapSpinEdit->value();
    Options.Ceiling = CeilingSpinEdit->value();
    Options.Ramp = RampCheckBox->isChecked();
    Options.RampMinutes = RampMinutesSpinEdit->value();
    Options.RampStep = RampStepSpinEdit->value();
    Options.RampCeiling = RampCeilingSpinEdit->value();
    return Options;
}
