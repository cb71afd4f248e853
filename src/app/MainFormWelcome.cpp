#include "app/MainForm.h"

// The main window's settings store and its welcome message.

void TMainForm::CreateAppSettings() {}

void TMainForm::DestroyAppSettings() {}

void TMainForm::ShowWelcomeDialog() {}

void TMainForm::ShowFirstRunWelcome() {}

void TMainForm::ShowWelcomeMessageMenuItemClick() {}
