#pragma once

#include <memory>
#include <string>

// One short notice for the desktop's own notifications.
struct TDesktopNotice {
    // Shown as the notice's heading; a notice has no further text.
    std::string Text;
    // Takes the place of the last notice shown, when the desktop still shows it, instead of adding one.
    bool ReplacesLast = false;
};

// Shows notices the way the desktop shows them. Show may be called on any thread and returns at once: the
// notice goes out later, and one that cannot be shown (no service, a service that does not answer) is
// dropped without a word, since a notice only repeats what the log says.
class IDesktopNotifier {
public:
    virtual ~IDesktopNotifier() = default;
    virtual void Show(const TDesktopNotice& Notice) = 0;
};

// The platform's own notification service: the freedesktop one on the session bus. None on Windows, where
// the window's notification-area icon carries the notices.
std::unique_ptr<IDesktopNotifier> MakeDesktopNotifier();
