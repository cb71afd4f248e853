#pragma once

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

class QUrl;
class QWidget;
class TOpenShockTokenListener;

// What the "Get a token in the browser..." buttons do: wait for the browser's return on 127.0.0.1, open
// the OpenShock token page that sends the browser there, and hand over the token it brings. The wait ends
// with the first token, at the time limit (which a box then says), with the next Start or when this object
// goes. The port it listens on stays the program's until it ends (see TOpenShockTokenListener). GUI thread
// only.
//
// The browser is not given the page's address, which holds the secret return address: a program's command
// line can be read by every account on the computer. It opens a small page of ours instead, readable by the
// user only, that forwards to the token page.
class TOpenShockTokenRequest : public QObject {
    Q_OBJECT

public:
    // Errors are shown in boxes over Owner, which also owns this object.
    explicit TOpenShockTokenRequest(QWidget* Owner,
                                    std::chrono::milliseconds TimeLimit = std::chrono::minutes(2));
    ~TOpenShockTokenRequest() override;

    // Starts over for the server at Server (blank: the public one). A server address that is not valid ends
    // in the error box without listening; a browser that cannot be opened ends in the error box with the
    // page's address, and listening goes on for the user who opens it by hand.
    void Start(const std::string& Server);
    bool Listening() const { return Waiting; }

signals:
    void TokenReceived(const QString& Token);

private:
    void Returned(unsigned Request, const std::optional<std::string>& Token);
    // Ends the wait under way, if any, without a call back.
    void StopWaiting();

    QWidget* const Owner;
    const std::chrono::milliseconds TimeLimit;
    bool Waiting = false;
    // The forwarding page of the wait under way; empty when none was written.
    std::string ForwardingFile;
    // Counts the Starts, so that a return queued for a listener that was replaced since is known as stale.
    unsigned Requests = 0;
};

// The listener every token request of the program waits with, made at the first; raises as its constructor.
TOpenShockTokenListener& SharedTokenListener();

// Opens Url in the user's web browser; false when no browser could be started.
using TOpenBrowser = std::function<bool(const QUrl& Url)>;

// While one of these lives, the token requests hand the page's address to Open instead of the user's browser.
// Tests create one on the GUI thread; they do not nest.
class TBrowserStandIn {
public:
    explicit TBrowserStandIn(TOpenBrowser Open);
    ~TBrowserStandIn();
    TBrowserStandIn(const TBrowserStandIn&) = delete;
    TBrowserStandIn& operator=(const TBrowserStandIn&) = delete;
};
