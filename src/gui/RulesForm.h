#pragma once

#include "gui/RuleEditForm.h"
#include "settings/WatchRuleList.h"

#include <QDialog>

#include <functional>
#include <vector>

class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;

// The "Rules" dialog: the main window's rule first, then the other rules in the order they are tried. It
// edits a working copy of the list and reads or writes no file: the caller keeps GetRules() when the dialog
// was accepted. OK closes only when every rule can be used; a value the file holds that cannot be used shows
// its default, and the caller writes back only what changed.
class TRulesForm : public QDialog {
    Q_OBJECT

public:
    TRulesForm(TWatchRuleList Rules, std::vector<TRuleShocker> Shockers, QWidget* Owner);

    const TWatchRuleList& GetRules() const { return Rules; }
    // Says above the list which values of the rules in the file cannot be used, and why; nothing when none.
    void ShowSettingsProblems(const std::vector<std::string>& Problems);
    // Called with the selected rule when the user asks to test it; the caller sends its stimulus to its
    // shockers, unlimited, as the main window's test button does.
    void SetTestHandler(std::function<void(const TStoredWatchRule&)> Handler) {
        TestHandler = std::move(Handler);
    }

private:
    void AddButtonClick();
    void EditButtonClick();
    void RemoveButtonClick();
    void UpButtonClick();
    void DownButtonClick();
    void TestButtonClick();
    void OKButtonClick();
    void RuleListBoxItemChange(QListWidgetItem* Item);

    void FillList(int SelectRow);
    void UpdateButtons();
    int SelectedRow() const;
    // Opens the rule editor on Rule; true, with Rule changed, when it was accepted.
    bool EditRule(TStoredWatchRule& Rule, bool MainWindowRule);

    TWatchRuleList Rules;
    std::vector<TRuleShocker> Shockers;
    std::function<void(const TStoredWatchRule&)> TestHandler;
    bool Filling = false;

    QLabel* SettingsProblemLabel;
    QListWidget* RuleListBox;
    QPushButton* AddButton;
    QPushButton* EditButton;
    QPushButton* RemoveButton;
    QPushButton* UpButton;
    QPushButton* DownButton;
    QPushButton* TestButton;
    QPushButton* OKButton;
    QPushButton* CancelButton;
};
