#pragma once

#include "platform/DesktopNotifier.h"

#include <QString>

#include <functional>
#include <memory>

class TGuiHandOver;

// Notices as the balloon of the window's notification-area icon, where the platform has no notification
// service of its own: Show hands the text to the GUI thread, where ShowBalloon shows it. Once the window's
// hand-over is detached, notices are dropped.
class TTrayNotifier : public IDesktopNotifier {
public:
    TTrayNotifier(std::shared_ptr<TGuiHandOver> HandOver,
                  std::function<void(const QString& Text)> ShowBalloon);

    // Any thread. A balloon takes the place of the last by itself.
    void Show(const TDesktopNotice& Notice) override;

private:
    const std::shared_ptr<TGuiHandOver> HandOver;
    const std::function<void(const QString& Text)> ShowBalloon;
};
