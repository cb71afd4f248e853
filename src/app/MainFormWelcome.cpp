#include "app/Application.h"
#include "app/MainForm.h"
#include "app/WelcomeDialog.h"

#include <QMetaObject>

#include <exception>

// The main window's settings store and its welcome message.

void TMainForm::CreateAppSettings() {
    AppSettings = std::make_unique<TSettings>();
    CreateGuardRails();
    // A file that exists but cannot be read was written by an earlier start, so no welcome is due; the
    // user is told about the file instead.
    if (!AppSettings->ReadError().empty()) {
        ShowStartUpError(AppSettings->ReadError());
        return;
    }
    // Queued to the window, not called: it must wait until the event loop runs and the window is on
    // screen, and the tear-down drops it when the window goes first.
    if (AppSettings->ShowWelcomeMessage())
        QMetaObject::invokeMethod(this, &TMainForm::ShowFirstRunWelcome, Qt::QueuedConnection);
}

void TMainForm::DestroyAppSettings() {
    AppSettings.reset();
}

void TMainForm::ShowWelcomeDialog() {
    ShowWelcomeMessage(this);
}

void TMainForm::ShowFirstRunWelcome() {
    ShowWelcomeDialog();
    // Only now: a program ended while the welcome is open shows it again at the next start.
    AppSettings->SetShowWelcomeMessage(false);
    try {
        AppSettings->Save();
    } catch (const std::exception& Error) {
        TNudgekitApplication::ShowException(Error.what());
    }
}

void TMainForm::ShowWelcomeMessageMenuItemClick() {
    ShowWelcomeDialog();
}
