// The main scheduler's bridge to the Qt event loop, and the plain loop; see QtSchedulerBridge.h.
#include "runtime/tasks/QtSchedulerBridge.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>
#include <utility>

#include "platform/Dialogs.h"
#include "runtime/RuntimeLimits.h"
#include "runtime/objects/ProcessGlobal.h"
#include "runtime/tasks/SpinWait.h"

namespace vt {

namespace {

const QEvent::Type StepEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

// Qt hands a posted event to the GUI thread under a lock that ThreadSanitizer cannot
// see; these make that hand-over visible to it, so the event's first read is no race.
#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_acquire(void* Address);
extern "C" void __tsan_release(void* Address);
void HandOver(QEvent* Event) { __tsan_release(Event); }
void TakeOver(QEvent* Event) { __tsan_acquire(Event); }
#else
void HandOver(QEvent*) {}
void TakeOver(QEvent*) {}
#endif

// The main scheduler's timers, fired on the GUI thread while any of its bridges lives.
int GTimerBridges = 0;
std::unique_ptr<QSocketNotifier> GTimerNotifier;
// While the GUI thread fires them: the bridge whose step an expiry made ready. That step
// runs right after, in the same pass of the event loop: an event posted to the thread
// itself would wake its loop once more, and the loop would check idle once more.
thread_local bool GFiringTimers = false;
thread_local TMxQtBridge* GStepAfterTimers = nullptr;
// The bridge whose steps run now on this thread: a task that one of them makes ready
// runs in the same pass, as the pass runs every ready task; an event for it would only
// wake the loop once more.
thread_local TMxQtBridge* GStepping = nullptr;

bool FiresTimers(const TMxScheduler* Scheduler) {
  const QCoreApplication* app = QCoreApplication::instance();
  return Scheduler == MxScheduler() && app && app->thread() == QThread::currentThread();
}

// The bridge of the main scheduler on the GUI thread.
TMxQtBridge* GMainBridge = nullptr;

void TakeTimers() {
  if (GTimerBridges++ > 0) return;
  SetStepHooks({.InStep = [] { return GStepping != nullptr; },
                .KeepStepping = [] {
                  if (GMainBridge) GMainBridge->Repost();
                }});
  TMxTimerQueue& queue = MxMainTimerQueue();
  GTimerNotifier = std::make_unique<QSocketNotifier>(queue.Descriptor(), QSocketNotifier::Read);
  QObject::connect(GTimerNotifier.get(), &QSocketNotifier::activated, [] {
    GFiringTimers = true;
    MxMainTimerQueue().FireDue();
    GFiringTimers = false;
    if (TMxQtBridge* bridge = std::exchange(GStepAfterTimers, nullptr)) bridge->Step();
  });
  queue.Adopt(true);
}

void HandBackTimers() {
  if (--GTimerBridges > 0) return;
  SetStepHooks({});
  MxMainTimerQueue().Adopt(false);
  GTimerNotifier.reset();
}

}  // namespace

TMxQtBridge::TMxQtBridge(TMxScheduler* Scheduler) : FScheduler(Scheduler), FFiresTimers(FiresTimers(Scheduler)) {
  if (FFiresTimers) {
    TakeTimers();
    GMainBridge = this;
  }
  FScheduler->SetOnWake([this] { Post(); });
  if (FScheduler->TaskCount() > 0) Post();
}

TMxQtBridge::~TMxQtBridge() {
  FScheduler->SetOnWake({});
  if (GMainBridge == this) GMainBridge = nullptr;
  if (FFiresTimers) HandBackTimers();
  if (GStepAfterTimers == this) GStepAfterTimers = nullptr;
  // The events still on their way go with the bridge.
  GStepsPosted -= FOnTheirWay;
}

void TMxQtBridge::Post() {
  if (GStepping == this && !MainFormExitRequest) return;
  // Low priority: events that others posted meanwhile are delivered first, and Qt
  // handles an event posted during its delivery pass only in the next pass, after the
  // window system's events.
  if (FPosted.exchange(true)) return;
  ++FOnTheirWay;
  ++GStepsPosted;
  if (GFiringTimers) {
    GStepAfterTimers = this;
    return;
  }
  auto* event = new QEvent(StepEvent);
  HandOver(event);
  QCoreApplication::postEvent(this, event, Qt::LowEventPriority);
}

void TMxQtBridge::Repost() {
  FPosted = false;
  Post();
}

bool TMxQtBridge::event(QEvent* Event) {
  TakeOver(Event);
  if (Event->type() != StepEvent) return QObject::event(Event);
  Step();
  return true;
}

void TMxQtBridge::Step() {
  FPosted = false;
  --FOnTheirWay;
  --GStepsPosted;
  if (MainFormExitRequest) {
    FScheduler->SetOnWake({});
    QCoreApplication::quit();
    return;
  }
  // A step is showing a modal dialog: no step now and no new event; that step's own
  // event posts again when it returns.
  if (FScheduler->Busy()) return;
  TMxQtBridge* const outer = std::exchange(GStepping, this);
  const bool done = StepsDone();
  GStepping = outer;
  if (!done) Post();
}

bool TMxQtBridge::StepsDone() {
  // Each turn of the event loop runs every idle check: the steps ready now run in one
  // turn, bounded so that the events that came meanwhile wait little. A wake that posted
  // a step event during a step leaves the rest to that event.
  const auto end = std::chrono::steady_clock::now() + MxStepEventBudget;
  for (int steps = 1;; ++steps) {
    if (FScheduler->AppIdleExecute()) return true;
    if (steps == MxStepsPerEvent || FPosted || MainFormExitRequest || std::chrono::steady_clock::now() >= end)
      return false;
  }
}

TMxPlainLoop::TMxPlainLoop(TMxScheduler* Scheduler) : FScheduler(Scheduler) {
  // Notified once the lock is let go: the woken thread takes it at once.
  FScheduler->SetOnWake([this] {
    {
      std::lock_guard lock(FLock);
      FWoken = true;
    }
    FCond.notify_one();
  });
}

TMxPlainLoop::~TMxPlainLoop() { FScheduler->SetOnWake({}); }

void TMxPlainLoop::StepOrWait(std::int64_t Limit) {
  if (FScheduler->TaskCount() > 0) return FScheduler->Execute();
  // A reply on its way mostly comes before a sleep and its wake would be over.
  const std::int64_t spin = Limit == 0 || !FScheduler->AwaitingSoon() ? 0 : MxSpinBeforeSleepNs;
  if (SpinUntil(spin, [this] { return FScheduler->TaskCount() > 0 || MainFormExitRequest; })) return;
  std::unique_lock lock(FLock);
  const auto due = [this] { return FWoken || FScheduler->TaskCount() > 0 || MainFormExitRequest; };
  if (Limit < 0 || Limit > MxLongestWait)
    FCond.wait(lock, due);
  else
    FCond.wait_for(lock, std::chrono::milliseconds(Limit), due);
  FWoken = false;
}

void MxRunPlainLoop(TMxScheduler* Scheduler) {
  TMxPlainLoop loop(Scheduler);
  while (!MainFormExitRequest) loop.StepOrWait();
}

void MxRequestExit() {
  MainFormExitRequest = true;
  if (TMxScheduler* s = MxScheduler()) s->Wake();
}

void Delay(int Milliseconds) {
  if (Milliseconds <= 0) return;
  if (!QCoreApplication::instance()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(Milliseconds));
    return;
  }
  // A nested event loop serves events and sleeps in between instead of spinning.
  const QDeadlineTimer deadline(Milliseconds, Qt::PreciseTimer);
  while (!deadline.hasExpired()) {
    QEventLoop loop;
    QTimer::singleShot(std::max<qint64>(deadline.remainingTime(), 1), Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
  }
}

}  // namespace vt
