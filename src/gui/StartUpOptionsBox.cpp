#include "gui/StartUpOptionsBox.h"

#include "platform/AutostartEntry.h"
#include "settings/StartUpOptions.h"

#include <QCheckBox>
#include <QVBoxLayout>

TStartUpOptionsBox::TStartUpOptionsBox(QWidget* Parent) : QGroupBox(" Starting ", Parent) {
    setObjectName("StartUpOptionsBox");
    auto* Layout = new QVBoxLayout(this);
    StartWatchingCheckBox = new QCheckBox("Start watching when Nudgekit starts", this);
    StartWatchingCheckBox->setObjectName("StartWatchingCheckBox");
    Layout->addWidget(StartWatchingCheckBox);
    StartAtLoginCheckBox = new QCheckBox("Start Nudgekit when I log in", this);
    StartAtLoginCheckBox->setObjectName("StartAtLoginCheckBox");
    Layout->addWidget(StartAtLoginCheckBox);
}

void TStartUpOptionsBox::Load(const TSettings& Settings) {
    LoadedStartWatching = ReadStartWatchingOption(Settings);
    StartWatchingCheckBox->setChecked(LoadedStartWatching);
    // An entry that starts another program file (a copy elsewhere, one an update removed) is not ours.
    LoadedStartAtLogin = TAutostartEntry().NamesThisProgram();
    StartAtLoginCheckBox->setChecked(LoadedStartAtLogin);
}

void TStartUpOptionsBox::Save(TSettings& Settings) const {
    if (StartWatchingCheckBox->isChecked() != LoadedStartWatching)
        WriteStartWatchingOption(Settings, StartWatchingCheckBox->isChecked());
    const TAutostartEntry Entry;
    const bool Wanted = StartAtLoginCheckBox->isChecked();
    // Left alone when the user did not change the box: an entry the user edited keeps the edits, and one
    // of another copy is not removed behind the user's back. Ticking it replaces one naming another file.
    if (Wanted == LoadedStartAtLogin)
        return;
    if (Wanted)
        Entry.Create();
    else
        Entry.Remove();
}
