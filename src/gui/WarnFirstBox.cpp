#include "gui/WarnFirstBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QSpinBox>

TWarnFirstBox::TWarnFirstBox(QWidget* Parent) : QGroupBox(" Warn before a zap ", Parent) {
    setObjectName("WarnFirstGroupBox");
    auto* Rows = new QFormLayout(this);
    Rows->setContentsMargins(8, 6, 8, 8);

    WarnFirstCheckBox = new QCheckBox("Warn first, and zap only if the page is still shown", this);
    WarnFirstCheckBox->setObjectName("WarnFirstCheckBox");
    Rows->addRow(WarnFirstCheckBox);
    WarnStimulusComboBox = new QComboBox(this);
    WarnStimulusComboBox->setObjectName("WarnStimulusComboBox");
    for (TStimulusType Stimulus : {stVibrate, stBeep})
        WarnStimulusComboBox->addItem(
            QString::fromUtf8(StimulusTypeNames[Stimulus].data(),
                              static_cast<qsizetype>(StimulusTypeNames[Stimulus].size())),
            static_cast<int>(Stimulus));
    Rows->addRow("Warning:", WarnStimulusComboBox);
    WarnIntensitySpinEdit = new QSpinBox(this);
    WarnIntensitySpinEdit->setObjectName("WarnIntensitySpinEdit");
    WarnIntensitySpinEdit->setRange(LeastWarnFirstIntensity, MostWarnFirstIntensity);
    WarnIntensitySpinEdit->setSuffix(" %");
    Rows->addRow("Its intensity:", WarnIntensitySpinEdit);
    WarnSecondsSpinEdit = new QSpinBox(this);
    WarnSecondsSpinEdit->setObjectName("WarnSecondsSpinEdit");
    WarnSecondsSpinEdit->setRange(LeastWarnFirstSeconds, MostWarnFirstSeconds);
    WarnSecondsSpinEdit->setSuffix(" s");
    Rows->addRow("Zap after:", WarnSecondsSpinEdit);

    connect(WarnFirstCheckBox, &QCheckBox::toggled, this, &TWarnFirstBox::WarnFirstCheckBoxClick);
    SetOptions({});
}

void TWarnFirstBox::SetOptions(const TWarnFirstOptions& Options) {
    WarnFirstCheckBox->setChecked(Options.Enabled);
    WarnStimulusComboBox->setCurrentIndex(WarnStimulusComboBox->findData(static_cast<int>(Options.Stimulus)));
    WarnIntensitySpinEdit->setValue(Options.Intensity);
    WarnSecondsSpinEdit->setValue(Options.Seconds);
    WarnFirstCheckBoxClick();
}

TWarnFirstOptions TWarnFirstBox::GetOptions() const {
    TWarnFirstOptions Options;
    Options.Enabled = WarnFirstCheckBox->isChecked();
    Options.Stimulus = static_cast<TStimulusType>(WarnStimulusComboBox->currentData().toInt());
    Options.Intensity = WarnIntensitySpinEdit->value();
    Options.Seconds = WarnSecondsSpinEdit->value();
    return Options;
}

void TWarnFirstBox::WarnFirstCheckBoxClick() {
    const bool On = WarnFirstCheckBox->isChecked();
    WarnStimulusComboBox->setEnabled(On);
    WarnIntensitySpinEdit->setEnabled(On);
    WarnSecondsSpinEdit->setEnabled(On);
}
