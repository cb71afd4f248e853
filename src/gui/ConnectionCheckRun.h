#pragma once

#include "devices/ConnectionCheck.h"

#include <QObject>

#include <functional>
#include <memory>
#include <thread>

// One connection check on a thread of its own. Done hears the result on the GUI thread, through a queued
// call, unless this object went first. Destroying it abandons the check and joins the thread: the checks
// cut their waits short, so that takes a moment at most. Create and destroy on the GUI thread.
class TConnectionCheckRun : public QObject {
public:
    TConnectionCheckRun(std::unique_ptr<IConnectionCheck> Check,
                        std::function<void(const TConnectionCheckResult& Result)> Done);
    ~TConnectionCheckRun() override;
    TConnectionCheckRun(const TConnectionCheckRun&) = delete;
    TConnectionCheckRun& operator=(const TConnectionCheckRun&) = delete;

private:
    const std::unique_ptr<IConnectionCheck> Check;
    const std::function<void(const TConnectionCheckResult&)> Done;
    // Last, so that the check exists before the thread starts and outlives it.
    std::thread Thread;
};
