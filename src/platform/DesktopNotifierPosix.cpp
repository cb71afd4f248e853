#include "platform/DesktopNotifier.h"

#include "platform/freedesktop/FreedesktopNotifier.h"

std::unique_ptr<IDesktopNotifier> MakeDesktopNotifier() {
    return std::make_unique<TFreedesktopNotifier>();
}
