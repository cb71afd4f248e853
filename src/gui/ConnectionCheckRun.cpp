#include "gui/ConnectionCheckRun.h"

#include "platform/ThreadName.h"

#include <QMetaObject>

#include <utility>

TConnectionCheckRun::TConnectionCheckRun(std::unique_ptr<IConnectionCheck> Check,
                                         std::function<void(const TConnectionCheckResult&)> Done)
    : Check(std::move(Check)), Done(std::move(Done)), Thread([this] {
          SetCurrentThreadName("nk-check");
          TConnectionCheckResult Result;
          try {
              Result = this->Check->Run();
          } catch (...) {
              // Only running out of memory gets here.
              Result = {false, "The check failed."};
          }
          // This object is whole until the thread is joined; a call still queued when it goes is dropped
          // with it.
          QMetaObject::invokeMethod(
              this, [this, Result = std::move(Result)] { this->Done(Result); }, Qt::QueuedConnection);
      }) {}

TConnectionCheckRun::~TConnectionCheckRun() {
    Check->Abandon();
    Thread.join();
}
