#include "app/Application.h"
#include "app/MainForm.h"
#include "shockers/ConfigureShockersForm.h"

#include <exception>

// Opening the configure-shockers dialog from the main window.

void TMainForm::ConfigureShockersButtonClick() {
    try {
        TConfigureShockersForm ConfigureShockersForm(this);
        ConfigureShockersForm.LoadShockers();
        // The dialog returns Accepted only after it wrote the file, which is the only channel between its
        // working list and ours.
        if (ConfigureShockersForm.exec() == QDialog::Accepted)
            RefreshShockers();
    } catch (const std::exception& Error) {
        TNudgekitApplication::ShowException(Error.what());
    }
}
