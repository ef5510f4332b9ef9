// Runs the GUI event loop as the program does, the main scheduler stepped from it, so
// that a stall watchdog on the same loop sees what a user would.
#pragma once

#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <functional>

#include "runtime/tasks/QtSchedulerBridge.h"

namespace vt::test {

// Until Done holds; false when it still does not after Limit.
inline bool RunEventLoopUntil(const std::function<bool()>& Done,
                              std::chrono::milliseconds Limit = std::chrono::seconds(120)) {
  const TMxQtBridge bridge(MxScheduler());
  const auto end = std::chrono::steady_clock::now() + Limit;
  QEventLoop loop;
  QTimer check;
  QObject::connect(&check, &QTimer::timeout, [&] {
    if (Done() || std::chrono::steady_clock::now() > end) loop.quit();
  });
  check.start(5);
  if (!Done()) loop.exec();
  return Done();
}

// Runs the event loop a few turns: a box that a scheduler's step shows comes from the event
// loop once that step has ended, after what the step ended, so a check that none came
// waits for it first.
inline void LetLateBoxesArrive() { RunEventLoopUntil([] { return false; }, std::chrono::milliseconds(60)); }

}  // namespace vt::test
