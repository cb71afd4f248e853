#include "gui/OpenShockTokenRequest.h"

#include "devices/OpenShockDevice.h"
#include "devices/OpenShockTokenListener.h"
#include "gui/MessageBoxes.h"
#include "platform/DataFilePath.h"
#include "platform/WholeFile.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <QWidget>

#include <cassert>
#include <exception>

namespace {

TOpenBrowser StandIn;

bool OpenBrowser(const QUrl& Url) {
    return StandIn ? StandIn(Url) : QDesktopServices::openUrl(Url);
}

constexpr const char* ForwardingFileName = "openshock-token.html";

// Writes the page that forwards the browser to PageUrl, readable by the user only, and gives its path: in
// the data folder, or, where that cannot be written (a read-only mount), in a folder of our own among the
// temporary ones. Raises the file writer's error when neither can be had.
std::string WriteForwardingFile(const std::string& PageUrl) {
    const std::string Page = OpenShockForwardingPage(PageUrl);
    try {
        const std::string Path = GetDataFilePath(ForwardingFileName);
        WriteWholeFileAtomically(Path, Page);
        return Path;
    } catch (const std::exception&) {
        // Made private to the user (0700) by Qt, and removed when the program ends.
        static QTemporaryDir PrivateFolder;
        if (!PrivateFolder.isValid())
            throw;
        const std::string Path = QDir(PrivateFolder.path()).filePath(ForwardingFileName).toStdString();
        WriteWholeFileAtomically(Path, Page);
        return Path;
    }
}

} // namespace

TOpenShockTokenListener& SharedTokenListener() {
    // Lives until the program ends, and with it the port: see TOpenShockTokenListener.
    static TOpenShockTokenListener Listener;
    return Listener;
}

TOpenShockTokenRequest::TOpenShockTokenRequest(QWidget* Owner, std::chrono::milliseconds TimeLimit)
    : QObject(Owner), Owner(Owner), TimeLimit(TimeLimit) {}

TOpenShockTokenRequest::~TOpenShockTokenRequest() {
    // Before the QObject part goes: a return under way on the listener's thread still posts to this.
    StopWaiting();
}

void TOpenShockTokenRequest::StopWaiting() {
    if (Waiting)
        SharedTokenListener().Cancel();
    Waiting = false;
    if (!ForwardingFile.empty()) {
        QFile::remove(QString::fromStdString(ForwardingFile));
        ForwardingFile.clear();
    }
}

void TOpenShockTokenRequest::Start(const std::string& Server) {
    StopWaiting();
    const unsigned Request = ++Requests;
    std::string PageUrl;
    try {
        const std::string WebSite = OpenShockWebSite(Server);
        // The listener's thread calls back while this object is whole: its destructor ends the wait first,
        // and that waits for a call under way. The posted call is dropped if this object goes.
        const std::string Redirect = SharedTokenListener().Await(
            [this, Request](std::optional<std::string> Token) {
                QMetaObject::invokeMethod(
                    this, [this, Request, Token = std::move(Token)] { Returned(Request, Token); },
                    Qt::QueuedConnection);
            },
            TimeLimit);
        Waiting = true;
        PageUrl = OpenShockTokenPageUrl(WebSite, Redirect);
        ForwardingFile = WriteForwardingFile(PageUrl);
    } catch (const EOpenShockError& Error) {
        ShowError(Owner, QString::fromStdString(Error.what()));
        return;
    } catch (const std::exception& Error) {
        StopWaiting();
        ShowError(Owner, "Couldn't wait for the browser's return on this computer: " +
                             QString::fromStdString(Error.what()));
        return;
    }
    if (!OpenBrowser(QUrl::fromLocalFile(QString::fromStdString(ForwardingFile))))
        ShowError(Owner,
                  "Couldn't open your web browser. Go to " + QString::fromStdString(PageUrl) + " instead.");
}

void TOpenShockTokenRequest::Returned(unsigned Request, const std::optional<std::string>& Token) {
    if (Request != Requests || !Waiting)
        return;
    // The listener ended the wait itself; only the page is left to go.
    Waiting = false;
    StopWaiting();
    if (Token)
        emit TokenReceived(QString::fromStdString(*Token));
    else
        ShowInformation(Owner, ApplicationTitle(),
                        "The time to get a token in the browser ran out, and its link has expired. Click "
                        "\"Get a token in the browser...\" to try again.");
}

TBrowserStandIn::TBrowserStandIn(TOpenBrowser Open) {
    assert(!StandIn && "browser stand-ins do not nest");
    StandIn = std::move(Open);
}

TBrowserStandIn::~TBrowserStandIn() {
    StandIn = nullptr;
}
