#pragma once

#include "settings/WarnFirstOptions.h"

#include <QGroupBox>

class QCheckBox;
class QComboBox;
class QSpinBox;

// The Options dialog's "Warn before a zap" group: a warning (vibration or beep) sent before each zap from a
// match, its strength and how long the zap waits for the user to leave the page.
class TWarnFirstBox : public QGroupBox {
    Q_OBJECT
public:
    explicit TWarnFirstBox(QWidget* Parent);

    void SetOptions(const TWarnFirstOptions& Options);
    TWarnFirstOptions GetOptions() const;

private:
    void WarnFirstCheckBoxClick();

    QCheckBox* WarnFirstCheckBox;
    QComboBox* WarnStimulusComboBox;
    QSpinBox* WarnIntensitySpinEdit;
    QSpinBox* WarnSecondsSpinEdit;
};
