#include "gui/GuiHandOver.h"

#include <QMetaObject>
#include <QObject>

TGuiHandOver::TGuiHandOver(QObject* Target) : Target(Target), GuiThread(std::this_thread::get_id()) {}

void TGuiHandOver::Post(std::function<void()> Action) {
    if (std::this_thread::get_id() == GuiThread) {
        // Detaching also happens on this thread, so the answer cannot change before Action runs.
        if (IsAttached())
            Action();
        return;
    }
    std::lock_guard Guard(Lock);
    if (!Target)
        return;
    // Posting under the lock: Detach waits for it, and the window's destruction then discards the queued
    // event with the window. The check on arrival covers an event dispatched while the window is going.
    QMetaObject::invokeMethod(
        Target,
        [Self = shared_from_this(), Action = std::move(Action)] {
            if (Self->IsAttached())
                Action();
        },
        Qt::QueuedConnection);
}

void TGuiHandOver::Detach() {
    std::lock_guard Guard(Lock);
    Target = nullptr;
}

bool TGuiHandOver::IsAttached() {
    std::lock_guard Guard(Lock);
    return Target != nullptr;
}
