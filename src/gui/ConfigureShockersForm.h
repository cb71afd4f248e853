#pragma once

#include "devices/ServiceEndpoint.h"
#include "shockers/Shockers.h"

#include <QDialog>

#include <memory>
#include <string>

class QLabel;
class QListWidget;
class QPushButton;
class QWidget;
class TConnectionCheckRun;
class TOpenShockTokenRequest;
struct TConnectionCheckResult;
class TValueListEditor;

// Where the user adds, removes, renames and sets up shockers. It edits a working list of its own, read
// from the shocker list file by LoadShockers, and has no OK or Cancel: every close validates all shockers
// and saves the file, and only a successful save lets it close, with the result Accepted.
class TConfigureShockersForm : public QDialog {
    Q_OBJECT

public:
    // "Check connection" asks the services at Endpoints: the production ones unless a test says otherwise.
    explicit TConfigureShockersForm(QWidget* Owner, TServiceEndpoints Endpoints = {});
    ~TConfigureShockersForm() override;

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
    void CheckConnectionButtonClick();
    void ConnectionCheckDone(const TConnectionCheckResult& Result);
    // Ends the check under way, if any, and clears what the last one said: it was about settings that are
    // no longer shown.
    void StopConnectionCheck();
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

    const TServiceEndpoints Endpoints;
    QPushButton* CheckConnectionButton;
    QLabel* CheckConnectionLabel;
    // The check under way, or the last one, which has finished; for the shown shocker's settings.
    std::unique_ptr<TConnectionCheckRun> ConnectionCheck;
};
