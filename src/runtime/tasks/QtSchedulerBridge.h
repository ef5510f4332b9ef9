// The main scheduler on the GUI thread. The bridge runs a bounded run of the ready
// scheduler steps per posted event while a task is ready, and posts nothing while none
// is, so an idle program sleeps in the event loop; the first task to become ready posts
// the next event, unless a step of the bridge's own run made it ready, which that run
// then serves. Nested event loops of modal dialogs step the scheduler too, except while a
// step is in progress: a dialog shown inside a step stops the other tasks until it
// closes. While a bridge of the main scheduler lives, the GUI thread also fires the
// time-outs of that scheduler's tasks (MxMainTimerQueue), watching their timer descriptor
// in the event loop. Without windows ("NoForm") the plain loop steps the same scheduler
// and sleeps on the same wake, and the timer thread fires them.
#pragma once

#include <QObject>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "runtime/tasks/Tasks.h"

class QEvent;

namespace vt {

class TMxQtBridge : public QObject {
 public:
  // Lives on the GUI thread; becomes the scheduler's wake until destroyed. When
  // MainFormExitRequest is found set, it quits the application.
  explicit TMxQtBridge(TMxScheduler* Scheduler);
  ~TMxQtBridge() override;

  // A step event of a bridge is on its way: the event loop runs that step before it
  // sleeps.
  static bool StepFollows() { return GStepsPosted > 0; }
  // On the GUI thread: what a step event does. The timer notifier runs it directly for
  // a step that its expiries made ready.
  void Step();
  // On the GUI thread: a step event anew, though one is on its way. A dialog shown from
  // the event loop while one waits runs a loop of its own, which takes only events
  // posted after it began: without a new one the steps would wait for the dialog.
  void Repost();

 protected:
  bool event(QEvent* Event) override;

 private:
  // Any thread: posts one step event unless one is on its way.
  void Post();
  // The steps of one step event; true when no task is ready afterwards.
  bool StepsDone();

  TMxScheduler* const FScheduler;
  const bool FFiresTimers;  // a bridge of the main scheduler on the application's thread
  std::atomic<bool> FPosted{false};
  // Step events posted and not yet delivered, a step after the timers included: a repost
  // puts a second one on its way.
  std::atomic<int> FOnTheirWay{0};
  static inline std::atomic<int> GStepsPosted{0};
};

// The loop of a thread that steps a scheduler without an event loop; it is the
// scheduler's wake while it lives.
class TMxPlainLoop {
 public:
  explicit TMxPlainLoop(TMxScheduler* Scheduler);
  ~TMxPlainLoop();
  TMxPlainLoop(const TMxPlainLoop&) = delete;
  TMxPlainLoop& operator=(const TMxPlainLoop&) = delete;

  // One step when a task is ready; else sleeps until one is, the scheduler is woken or
  // MainFormExitRequest is set, at most Limit ms (negative or beyond MxLongestWait: no
  // limit). Callers test their own end condition between calls.
  void StepOrWait(std::int64_t Limit = -1);

 private:
  TMxScheduler* const FScheduler;
  std::mutex FLock;
  std::condition_variable FCond;
  bool FWoken = false;
};

// Steps Scheduler on the calling thread until MainFormExitRequest is set.
void MxRunPlainLoop(TMxScheduler* Scheduler);

// Sets MainFormExitRequest and wakes the main scheduler's thread to act on it.
void MxRequestExit();

// Waits at least Milliseconds while the event loop goes on serving events (and so
// stepping the main scheduler); without an application object it only sleeps.
void Delay(int Milliseconds);

}  // namespace vt
