#include "app/MainForm.h"

// Opening the configure-shockers dialog from the main window.

void TMainForm::ConfigureShockersButtonClick() {}
