#pragma once

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QUrl;
class QWidget;
class TOpenShockTokenListener;

// What the "Get a token in the browser..." buttons do: listen for the browser's return on 127.0.0.1, open
// the OpenShock token page that sends the browser there, and hand over the token it brings. Listening ends
// with the first token, at the time limit, with the next Start or when this object goes. GUI thread only.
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
    bool Listening() const { return Listener != nullptr; }

signals:
    void TokenReceived(const QString& Token);

private:
    void Returned(unsigned Request, const std::optional<std::string>& Token);

    QWidget* const Owner;
    const std::chrono::milliseconds TimeLimit;
    std::unique_ptr<TOpenShockTokenListener> Listener;
    // Counts the Starts, so that a return queued for a listener that was replaced since is known as stale.
    unsigned Requests = 0;
};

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
