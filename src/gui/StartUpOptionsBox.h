#pragma once

#include <QGroupBox>

class QCheckBox;
class TSettings;

// The options of how Nudgekit starts, as a group for the Options dialog: "Start watching when Nudgekit
// starts" (a setting) and "Start Nudgekit when I log in" (the desktop's autostart entry itself).
class TStartUpOptionsBox : public QGroupBox {
    Q_OBJECT
public:
    explicit TStartUpOptionsBox(QWidget* Parent = nullptr);

    // Shows the setting, and whether an autostart entry that starts this program file exists now.
    void Load(const TSettings& Settings);
    // Changes the setting in the document (the caller saves it), and creates or removes the autostart
    // entry when its box no longer says what the system has. Raises the entry's error, the setting
    // already changed.
    void Save(TSettings& Settings) const;

private:
    QCheckBox* StartWatchingCheckBox;
    QCheckBox* StartAtLoginCheckBox;
    // Written only when changed, so that OK without a change leaves the file as it is.
    bool LoadedStartWatching = false;
    bool LoadedStartAtLogin = false;
};
