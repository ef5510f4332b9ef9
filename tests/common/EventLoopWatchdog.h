// Measures the GUI thread's longest stall while it lives: a 10 ms timer on the GUI
// thread notes the largest gap between its ticks, so a test that drives a long operation
// through the program's windows sees whether the event loop went on meanwhile.
#pragma once

#include <QTimer>

#include <algorithm>
#include <chrono>

namespace vt::test {

// A loop that a long operation blocks stalls for as long as the operation runs: the tests
// let it run for OperationTime at least before they cancel it or it gives up, and hold the
// longest stall under MaxStall and a cancel under MaxCancelTime, bounds a responsive loop
// meets with room to spare even on a loaded test machine.
inline constexpr std::chrono::milliseconds OperationTime{1500};
inline constexpr std::chrono::milliseconds MaxStall{700};
inline constexpr std::chrono::milliseconds MaxCancelTime{2000};

class TEventLoopWatchdog {
 public:
  TEventLoopWatchdog() {
    FTimer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&FTimer, &QTimer::timeout, [this] { Tick(); });
    FTimer.start(10);
  }
  // The largest gap so far, the one still open included.
  std::chrono::milliseconds LongestStall() const {
    return std::max(FLongest, std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - FLast));
  }

 private:
  using Clock = std::chrono::steady_clock;
  void Tick() {
    const auto now = Clock::now();
    FLongest = std::max(FLongest, std::chrono::duration_cast<std::chrono::milliseconds>(now - FLast));
    FLast = now;
  }

  QTimer FTimer;
  Clock::time_point FLast = Clock::now();
  std::chrono::milliseconds FLongest{0};
};

}  // namespace vt::test
