#include "gui/OptionsForm.h"

#include "gui/StartUpOptionsBox.h"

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

QSpinBox* MakeSpinEdit(const char* ObjectName, int Least, int Most, int Value, const QString& OffText,
                       const QString& Suffix, QWidget* Parent) {
    auto* Edit = new QSpinBox(Parent);
    Edit->setObjectName(ObjectName);
    Edit->setRange(Least, Most);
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

TOptionsForm::TOptionsForm(const TGuardRailOptions& Options, QWidget* Owner) : QDialog(Owner) {
    setObjectName("OptionsForm");
    setWindowTitle("Options");

    QFormLayout* Rows = nullptr;
    auto* LimitsGroupBox = MakeGroup(" Stimuli from matches ", "LimitsGroupBox", this, Rows);
    CooldownSpinEdit = MakeSpinEdit("CooldownSpinEdit", 0, 7 * 24 * 3600, Options.CooldownSeconds, "Off",
                                    " s", LimitsGroupBox);
    Rows->addRow("Least time between two:", CooldownSpinEdit);
    HourlyCapSpinEdit =
        MakeSpinEdit("HourlyCapSpinEdit", 0, 1000000, Options.HourlyCap, "No cap", "", LimitsGroupBox);
    Rows->addRow("At most per hour:", HourlyCapSpinEdit);
    DailyCapSpinEdit =
        MakeSpinEdit("DailyCapSpinEdit", 0, 1000000, Options.DailyCap, "No cap", "", LimitsGroupBox);
    Rows->addRow("At most per day:", DailyCapSpinEdit);
    // The ceiling's "off" is its top value, so it has no special text.
    CeilingSpinEdit = MakeSpinEdit("CeilingSpinEdit", 1, 100, Options.Ceiling, "", " %", LimitsGroupBox);
    Rows->addRow("Never stronger than:", CeilingSpinEdit);

    auto* RampGroupBox = MakeGroup(" Intensity ramp ", "RampGroupBox", this, Rows);
    RampCheckBox = new QCheckBox("Each stimulus soon after another is stronger", RampGroupBox);
    RampCheckBox->setObjectName("RampCheckBox");
    RampCheckBox->setChecked(Options.Ramp);
    Rows->addRow(RampCheckBox);
    RampMinutesSpinEdit = MakeSpinEdit("RampMinutesSpinEdit", 1, 24 * 60, std::max(Options.RampMinutes, 1),
                                       "", " min", RampGroupBox);
    Rows->addRow("When within:", RampMinutesSpinEdit);
    RampStepSpinEdit =
        MakeSpinEdit("RampStepSpinEdit", 1, 100, std::max(Options.RampStep, 1), "", " points", RampGroupBox);
    Rows->addRow("Stronger by:", RampStepSpinEdit);
    RampCeilingSpinEdit =
        MakeSpinEdit("RampCeilingSpinEdit", 1, 100, Options.RampCeiling, "", " %", RampGroupBox);
    Rows->addRow("Up to:", RampCeilingSpinEdit);

    StartUpOptionsBox = new TStartUpOptionsBox(this);

    OKButton = new QPushButton("OK", this);
    OKButton->setObjectName("OKButton");
    OKButton->setDefault(true);
    CancelButton = new QPushButton("Cancel", this);
    CancelButton->setObjectName("CancelButton");
    auto* Buttons = new QHBoxLayout;
    Buttons->addStretch(1);
    Buttons->addWidget(OKButton);
    Buttons->addWidget(CancelButton);

    auto* Layout = new QVBoxLayout(this);
    Layout->setContentsMargins(8, 8, 8, 8);
    Layout->addWidget(LimitsGroupBox);
    Layout->addWidget(RampGroupBox);
    Layout->addWidget(StartUpOptionsBox);
    Layout->addLayout(Buttons);
    Layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(RampCheckBox, &QCheckBox::toggled, this, &TOptionsForm::RampCheckBoxClick);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    RampCheckBoxClick();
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
