#include "gui/EngineBridge.h"

#include "gui/GuiHandOver.h"

TEngineBridge::TEngineBridge(QObject* Parent)
    : QObject(Parent), HandOver(std::make_shared<TGuiHandOver>(this)) {}

TEngineBridge::~TEngineBridge() {
    HandOver->Detach();
}

TEngineSubscriber TEngineBridge::Subscriber() {
    return [HandOver = HandOver, this](const TEngineEvent& Event) {
        // Stamped here, in the engine's thread, not when the line reaches the window.
        HandOver->Post(
            [this, Event, At = std::chrono::system_clock::now()] { emit EventArrived(Event, At); });
    };
}

void TEngineBridge::Detach() {
    HandOver->Detach();
}
