#include "gui/TrayNotifier.h"

#include "gui/GuiHandOver.h"

#include <utility>

TTrayNotifier::TTrayNotifier(std::shared_ptr<TGuiHandOver> HandOver,
                             std::function<void(const QString& Text)> ShowBalloon)
    : HandOver(std::move(HandOver)), ShowBalloon(std::move(ShowBalloon)) {}

void TTrayNotifier::Show(const TDesktopNotice& Notice) {
    HandOver->Post([Show = ShowBalloon, Text = QString::fromStdString(Notice.Text)] { Show(Text); });
}
