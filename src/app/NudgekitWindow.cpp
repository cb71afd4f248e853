#include "app/NudgekitWindow.h"

#include "platform/DesktopNotifier.h"

#include <utility>

void TLogRelay::Attach(TConnectionProblemHandler Window) {
    std::lock_guard Guard(Lock);
    Target = std::move(Window);
}

void TLogRelay::Log(const std::string& Message) {
    TConnectionProblemHandler To;
    {
        std::lock_guard Guard(Lock);
        To = Target;
    }
    if (To)
        To(Message);
}

TConnectionProblemHandler TLogRelay::HandlerOf(const std::shared_ptr<TLogRelay>& Relay) {
    return [Relay](const std::string& Message) { Relay->Log(Message); };
}

TNudgekitParts::TNudgekitParts(TServiceEndpoints Endpoints)
    : LogRelay(std::make_shared<TLogRelay>()),
      SettingsWriter(std::make_unique<TBackgroundFileWriter>(TLogRelay::HandlerOf(LogRelay))),
      Settings(std::make_unique<TSettings>()), Shockers(std::make_unique<TShockerList>()),
      Watching(std::make_unique<TWatching>(*Settings, *Shockers, Endpoints, TLogRelay::HandlerOf(LogRelay),
                                           *SettingsWriter)) {}

TNudgekitWindow::TNudgekitWindow(TServiceEndpoints Endpoints)
    : TNudgekitParts(Endpoints),
      TMainForm({*Settings, *Shockers, *TNudgekitParts::Watching, std::move(Endpoints)}) {
    LogRelay->Attach(Logger());
    // The desktop's own notifications where the platform has a service for them; the balloon of the
    // notification area's icon otherwise.
    std::shared_ptr<IDesktopNotifier> Notifier = MakeDesktopNotifier();
    if (!Notifier)
        Notifier = TrayNotifier();
    TNudgekitParts::Watching->SetNotifier(std::move(Notifier));
    // A file that exists but cannot be read was written by an earlier start, so no welcome is due; the
    // user is told about the file instead.
    if (!Settings->ReadError().empty())
        ShowStartUpError(Settings->ReadError());
    else if (Settings->ShowWelcomeMessage())
        QueueFirstRunWelcome();
    // A shocker list that cannot be read leaves the list empty; the window comes up all the same.
    try {
        RefreshShockers();
    } catch (const std::exception& Error) {
        ShowStartUpError(Error.what());
    }
    RestoreChoices();
    StartWatchingAtStart();
}
