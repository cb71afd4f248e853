#include "app/MainForm.h"

// Watch mode: the watch toggle, the window-title watcher, hiding in the notification area.

void TMainForm::WatchButtonClick() {}

void TMainForm::ApplicationPropertiesMinimize() {}

void TMainForm::TrayIconClick() {}

void TMainForm::StopWatching() {}
