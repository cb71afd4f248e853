#include "platform/DesktopNotifier.h"

std::unique_ptr<IDesktopNotifier> MakeDesktopNotifier() {
    return nullptr;
}
