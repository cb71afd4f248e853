#include "gui/OpenShockTokenRequest.h"

#include "devices/OpenShockDevice.h"
#include "devices/OpenShockTokenListener.h"
#include "gui/MessageBoxes.h"

#include <QDesktopServices>
#include <QUrl>
#include <QWidget>

#include <cassert>
#include <exception>

namespace {

TOpenBrowser StandIn;

bool OpenBrowser(const QUrl& Url) {
    return StandIn ? StandIn(Url) : QDesktopServices::openUrl(Url);
}

} // namespace

TOpenShockTokenRequest::TOpenShockTokenRequest(QWidget* Owner, std::chrono::milliseconds TimeLimit)
    : QObject(Owner), Owner(Owner), TimeLimit(TimeLimit) {}

TOpenShockTokenRequest::~TOpenShockTokenRequest() {
    // Before the QObject part goes: a return under way on the listener's thread still posts to this.
    Listener.reset();
}

void TOpenShockTokenRequest::Start(const std::string& Server) {
    Listener.reset();
    const unsigned Request = ++Requests;
    std::string PageUrl;
    try {
        const std::string WebSite = OpenShockWebSite(Server);
        // The listener's thread calls back while this object is whole: its destructor ends the listener
        // first, and that waits for a call under way. The posted call is dropped if this object goes.
        Listener = std::make_unique<TOpenShockTokenListener>(
            [this, Request](std::optional<std::string> Token) {
                QMetaObject::invokeMethod(
                    this, [this, Request, Token = std::move(Token)] { Returned(Request, Token); },
                    Qt::QueuedConnection);
            },
            TimeLimit);
        PageUrl = OpenShockTokenPageUrl(WebSite, Listener->RedirectUri());
    } catch (const EOpenShockError& Error) {
        ShowError(Owner, QString::fromStdString(Error.what()));
        return;
    } catch (const std::exception& Error) {
        Listener.reset();
        ShowError(Owner, "Couldn't wait for the browser's return on this computer: " +
                             QString::fromStdString(Error.what()));
        return;
    }
    const QString Address = QString::fromStdString(PageUrl);
    if (!OpenBrowser(QUrl(Address, QUrl::StrictMode)))
        ShowError(Owner, "Couldn't open your web browser. Go to " + Address + " instead.");
}

void TOpenShockTokenRequest::Returned(unsigned Request, const std::optional<std::string>& Token) {
    if (Request != Requests)
        return;
    Listener.reset();
    if (Token)
        emit TokenReceived(QString::fromStdString(*Token));
}

TBrowserStandIn::TBrowserStandIn(TOpenBrowser Open) {
    assert(!StandIn && "browser stand-ins do not nest");
    StandIn = std::move(Open);
}

TBrowserStandIn::~TBrowserStandIn() {
    StandIn = nullptr;
}
