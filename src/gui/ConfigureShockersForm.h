#pragma once

#include "shockers/Shockers.h"

#include <QDialog>

#include <string>

class QLabel;
class QListWidget;
class QPushButton;
class QWidget;
class TOpenShockTokenRequest;
class TValueListEditor;

// Where the user adds, removes, renames and sets up shockers. It edits a working list of its own, read
// from the shocker list file by LoadShockers, and has no OK or Cancel: every close validates all shockers
// and saves the file, and only a successful save lets it close, with the result Accepted.
class TConfigureShockersForm : public QDialog {
    Q_OBJECT

public:
    explicit TConfigureShockersForm(QWidget* Owner);

    // Fills the dialog from the shocker list file; a file that cannot be read raises to the caller.
    void LoadShockers();

public slots:
    // Escape, the title bar's close button and close() all end here.
    void reject() override;

private:
    void AddButtonClick();
    void RemoveButtonClick();
    void ShockerListBoxSelectionChange();
    void SettingChange();
    void SettingsValueListEditorSelectEditor(int Row, QWidget* Editor);
    void GetTokenButtonClick();
    void TokenRequestTokenReceived(const QString& Token);
    // True when every shocker is valid and the file was written.
    bool FormClose();

    void UpdateSettingsPanel();
    int SelectedIndex() const;
    void SelectIndex(int Index);

    TShockerList Shockers;
    bool Updating = false;

    QListWidget* ShockerListBox;
    QPushButton* AddButton;
    QPushButton* RemoveButton;
    QLabel* NoShockerSelectedPanel;
    QWidget* SettingsPanel;
    QLabel* DeviceModelLabel;
    QPushButton* GetTokenButton; // only for OpenShock shockers
    TValueListEditor* SettingsValueListEditor;
    TOpenShockTokenRequest* TokenRequest;
    // The shocker the token under way is for: the user may select another before the browser returns.
    std::string TokenShockerId;
};
