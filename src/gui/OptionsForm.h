#pragma once

#include "settings/GuardRailOptions.h"

#include <QDialog>

#include <string>
#include <vector>

class QCheckBox;
class QLabel;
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
    // What the fields stood for when the dialog opened: a limit whose value still equals this one was not
    // changed by the user, and is left as the file has it. Turning the ramp on counts its shown values as
    // changes where the file had others (a ramp that was never set reads as 0 minutes and shows 1).
    TGuardRailOptions ShownOptions() const;
    // Says above the fields which values in the file cannot be used, and why; nothing when none.
    void ShowSettingsProblems(const std::vector<std::string>& Problems);
    // The start-up group, which loads and saves its values itself.
    TStartUpOptionsBox* StartUpOptions() const { return StartUpOptionsBox; }
    // The warning before a zap; the caller fills it and reads it back.
    TWarnFirstBox* WarnFirst() const { return WarnFirstBox; }

private:
    void RampCheckBoxClick();

    TGuardRailOptions FileOptions;
    TGuardRailOptions OpenedOptions;
    QLabel* SettingsProblemLabel;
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
