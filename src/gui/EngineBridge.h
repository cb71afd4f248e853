#pragma once

#include "engine/EngineEvent.h"

#include <QObject>

#include <chrono>
#include <memory>

class TGuiHandOver;

// The one hand-over of watching to the GUI thread: what the engine (and its devices) tell on their threads
// comes out here as a signal on the GUI thread. Made for one run of watching; once detached, or destroyed,
// late events of that run are dropped.
class TEngineBridge : public QObject {
    Q_OBJECT
public:
    // Create on the GUI thread.
    explicit TEngineBridge(QObject* Parent = nullptr);
    ~TEngineBridge() override;

    // What the engine is given: any thread, also after the bridge is gone.
    TEngineSubscriber Subscriber();
    // Drops every event from now on; on the GUI thread.
    void Detach();

signals:
    // At: when the event was told, on its own thread (the log stamps its line with it).
    void EventArrived(const TEngineEvent& Event, std::chrono::system_clock::time_point At);

private:
    std::shared_ptr<TGuiHandOver> HandOver;
};
