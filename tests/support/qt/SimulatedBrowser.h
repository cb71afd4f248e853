#pragma once

#include "gui/OpenShockTokenRequest.h"

#include <QUrl>

#include <optional>
#include <string>
#include <vector>

// Stands in for the user's browser while it lives: records each address the program opens, and, like a
// browser on the OpenShock token page, can come back to the redirect address over loopback.
class TSimulatedBrowser {
public:
    // Opening succeeds unless Opens is false.
    explicit TSimulatedBrowser(bool Opens = true);

    // The addresses the program gave the browser, as they are: what its command line would show.
    std::vector<QUrl> Launched;
    // Where each of them led: for a local page that forwards the browser (by its refresh), the address it
    // forwards to, read when it was opened; otherwise the address itself.
    std::vector<QUrl> Opened;

    // The redirect address of the last token page opened, with Token in place of the "%"; nullopt when no
    // page was opened or it carries no redirect address.
    std::optional<std::string> ReturnAddress(const std::string& Token) const;
    // What the browser gets for "GET <Target>" sent to the host and port of the last page's redirect
    // address: the whole answer, or "refused" when nothing listens there.
    std::string Get(const std::string& Target) const;
    // Get for the path and query of ReturnAddress(Token).
    std::string Return(const std::string& Token) const;

private:
    TBrowserStandIn StandIn;
};
