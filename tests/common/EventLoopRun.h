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

}  // namespace vt::test
