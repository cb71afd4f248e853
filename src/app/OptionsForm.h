#pragma once

#include "watch/GuardRails.h"

#include <QDialog>

class QCheckBox;
class QPushButton;
class QSpinBox;

// The "Options" dialog: the limits on stimuli sent because of a match. It only shows and collects the
// values; the caller keeps them when the dialog was accepted.
class TOptionsForm : public QDialog {
    Q_OBJECT

public:
    TOptionsForm(const TGuardRailOptions& Options, QWidget* Owner);

    TGuardRailOptions GetOptions() const;

private:
    void RampCheckBoxClick();

    QSpinBox* CooldownSpinEdit;
    QSpinBox* HourlyCapSpinEdit;
    QSpinBox* DailyCapSpinEdit;
    QCheckBox* RampCheckBox;
    QSpinBox* RampMinutesSpinEdit;
    QSpinBox* RampStepSpinEdit;
    QSpinBox* RampCeilingSpinEdit;
    QSpinBox* CeilingSpinEdit;
    QPushButton* OKButton;
    QPushButton* CancelButton;
};
