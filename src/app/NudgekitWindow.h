#pragma once

#include "app/Watching.h"
#include "devices/ServiceEndpoint.h"
#include "gui/MainForm.h"
#include "settings/BackgroundFileWriter.h"
#include "settings/Settings.h"
#include "shockers/Shockers.h"

#include <memory>
#include <mutex>

// Lines for the window's log from what is made before the window: dropped until the window takes them.
class TLogRelay {
public:
    void Attach(TConnectionProblemHandler Window);
    // Any thread.
    void Log(const std::string& Message);
    // What the parts hold.
    static TConnectionProblemHandler HandlerOf(const std::shared_ptr<TLogRelay>& Relay);

private:
    std::mutex Lock;
    TConnectionProblemHandler Target;
};

// What the main window works on, made before it and kept until after it: the settings with the writer that
// keeps them on disk off the GUI thread, the shocker list, and watching.
struct TNudgekitParts {
    explicit TNudgekitParts(TServiceEndpoints Endpoints);

    std::shared_ptr<TLogRelay> LogRelay;
    // Goes last: the settings wait for its writes.
    std::unique_ptr<TBackgroundFileWriter> SettingsWriter;
    std::unique_ptr<TSettings> Settings;
    std::unique_ptr<TShockerList> Shockers;
    std::unique_ptr<TWatching> Watching;
};

// The program's main window as the program makes it: its parts, the window over them, and the start-up
// flow (what cannot be read, the first run's welcome, the choices kept from the last run, and watching at
// once when the user asked for that). Endpoints are the production services unless a test points them
// elsewhere.
class TNudgekitWindow : private TNudgekitParts, public TMainForm {
public:
    explicit TNudgekitWindow(TServiceEndpoints Endpoints = {});
};
