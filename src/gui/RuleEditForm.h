#pragma once

#include "settings/WatchRuleList.h"
#include "settings/WatchRuleSettings.h"
#include "shockers/Shockers.h"

#include <QDialog>

#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;

// The shockers of the list, in its order.
std::vector<TRuleShocker> RuleShockersOf(const TShockerList& Shockers);

// Edits one watch rule. OK closes only when the rule can be used (see FindWatchRuleProblem); the schedule
// is checked as it is typed. For the main window's rule only the schedule can be changed here: the rest
// shows what the main window has.
class TRuleEditForm : public QDialog {
    Q_OBJECT

public:
    TRuleEditForm(const TStoredWatchRule& Rule, const std::vector<TRuleShocker>& Shockers,
                  bool MainWindowRule, QWidget* Owner);

    // The rule as edited; it keeps what the dialog does not show (unknown keys). Shocker Ids the list did not
    // offer are dropped.
    TStoredWatchRule GetRule() const;

private:
    void ScheduleEditChange();
    void OKButtonClick();

    TStoredWatchRule Original;
    std::vector<TRuleShocker> ShockerChoices;
    bool MainWindowRule;

    QLineEdit* NameEdit;
    QLineEdit* TitleSearchTextEdit;
    QComboBox* StimulusTypeComboBox;
    QSpinBox* IntensitySpinEdit;
    QListWidget* ShockersListBox;
    QCheckBox* EnabledCheckBox;
    QLineEdit* ScheduleEdit;
    QLabel* ScheduleErrorLabel;
    QPushButton* OKButton;
    QPushButton* CancelButton;
};
