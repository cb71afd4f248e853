#include "app/MainForm.h"
#include "app/StartUpOptions.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QSystemTrayIcon>

#include <exception>
#include <string>

// The window as the user left it: the four choices kept in the settings, watching from the start, and
// how the window first shows.

void TMainForm::RestoreChoices() {
    const TMainWindowChoices Stored = TMainWindowChoices::ReadFrom(*AppSettings);
    // A shocker that is gone leaves the first one selected, as RefreshShockers does.
    if (const int Index = ShockerList->IndexOfId(Stored.ShockerId); Index >= 0)
        ShockerComboBox->setCurrentIndex(Index);
    StimulusTypeComboBox->setCurrentIndex(Stored.StimulusType);
    IntensitySpinEdit->setValue(Stored.Intensity);
    TitleSearchTextEdit->setText(QString::fromStdString(Stored.TitleSearchText));
    // What the window shows now is what the file stands for: a start that changes nothing writes nothing.
    WrittenChoices = CurrentChoices();
}

void TMainForm::StartWatchingAtStart() {
    if (!ReadStartWatchingOption(*AppSettings))
        return;
    try {
        StartWatching();
    } catch (const std::exception& Error) {
        Log(std::string("Watching did not start. ") + Error.what());
    } catch (...) {
        Log("Watching did not start, for a reason the program did not expect.");
    }
}

void TMainForm::ShowAtStart(bool Minimized) {
    // The notification area's icon stands for watching, and without a notification area a hidden window
    // could not be brought back.
    if (Watcher && QSystemTrayIcon::isSystemTrayAvailable()) {
        TrayIcon->show();
        return;
    }
    if (Minimized)
        showMinimized();
    else
        show();
}

TMainWindowChoices TMainForm::CurrentChoices() const {
    TMainWindowChoices Choices;
    if (const int Selected = ShockerComboBox->currentIndex();
        Selected >= 0 && Selected < ShockerList->Count())
        Choices.ShockerId = (*ShockerList)[Selected].Id;
    Choices.StimulusType = static_cast<TStimulusType>(StimulusTypeComboBox->currentIndex());
    Choices.Intensity = IntensitySpinEdit->value();
    Choices.TitleSearchText = TitleSearchTextEdit->text().toStdString();
    return Choices;
}

bool TMainForm::WriteChoices() {
    const TMainWindowChoices Choices = CurrentChoices();
    if (Choices == WrittenChoices)
        return false;
    Choices.WriteTo(*AppSettings);
    WrittenChoices = Choices;
    return true;
}

void TMainForm::SaveChoices() {
    if (!WriteChoices())
        return;
    // Losing the choices is no reason to stop what the user asked for; the log tells why they were not kept.
    try {
        AppSettings->Save();
    } catch (const std::exception& Error) {
        Log(Error.what());
    }
}
