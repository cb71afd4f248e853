#pragma once

#include "settings/GuardRailOptions.h"

#include <QDialog>

class QCheckBox;
class QPushButton;
class QSpinBox;
class TStartUpOptionsBox;
class TWarnFirstBox;

// The "Options" dialog: the limits on stimuli sent because of a match, and how Nudgekit starts. It only
// shows and collects the values; the caller keeps them when the dialog was accepted.
class TOptionsForm : public QDialog {
    Q_OBJECT

public:
    TOptionsForm(const TGuardRailOptions& Options, QWidget* Owner);

    TGuardRailOptions GetOptions() const;
    // The start-up group, which loads and saves its values itself.
    TStartUpOptionsBox* StartUpOptions() const { return StartUpOptionsBox; }
    // The warning before a zap; the caller fills it and reads it back.
    TWarnFirstBox* WarnFirst() const { return WarnFirstBox; }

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
    TWarnFirstBox* WarnFirstBox;
    TStartUpOptionsBox* StartUpOptionsBox;
    QPushButton* OKButton;
    QPushButton* CancelButton;
};
