#pragma once

#include <chrono>

// Whether KWin is on this session's bus (someone owns the name org.kde.KWin), answered within Bound. False,
// never an exception, when there is no session bus or it does not answer in time.
bool KWinOnSessionBus(std::chrono::milliseconds Bound = std::chrono::seconds(2));
