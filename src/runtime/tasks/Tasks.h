// Cooperative tasks without stacks of their own: a task is a step handler that its
// scheduler calls once per turn; it waits by recording a wait on a task control (signal,
// semaphore, message queue) or a sleep, and its next step runs once it is released.
// Also the timers, and the timer threads that fire the time-outs: "MxTimerQueue", and
// "MxMainTimers" for the main scheduler's tasks, whose time-outs the GUI thread fires
// itself while a bridge steps that scheduler (a task there that sleeps then costs one
// wake of the GUI thread, not one of the timer thread besides).
//
// Threads: tasks, controls, queues and ready rings are changed from any thread (a task
// of the GUI thread is released by the talk thread, time-outs come from the timer
// thread). One re-entrant lock, the task lock, guards all of them, so that every
// hand-over of a task between a control and a ring is a single step and a release can
// never slip in between a wait's test and its suspension. The wake of a scheduler's
// thread is sent once the waker lets the task lock go, so that the woken thread does
// not find it taken. The timer queue has a lock of its own, taken after the task lock
// and never held while an expiry handler runs.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/TextConversion.h"
#include "runtime/RuntimeLimits.h"
#include "runtime/tasks/Poller.h"
#include "runtime/tasks/SpinWait.h"
#include "runtime/tasks/Threads.h"

namespace vt {

inline constexpr std::int64_t MxNoTimeout = 2147483647;  // wait without time-out
inline constexpr std::int64_t MxNoSuspend = -1;          // only try
inline constexpr int MxHighestPriority = 0;
inline constexpr int MxHighPriority = 1;
inline constexpr int MxNormalPriority = 2;
inline constexpr int MxLowPriority = 3;
inline constexpr int MxLowestPriority = 4;

enum TMxTaskState : std::uint8_t { tsCreated, tsReady, tsSuspended, tsTerminated };
enum TMxExecuteInfo : std::uint8_t { eiSuccess, eiTimeout, eiUnavailable, eiReset, eiAbort };

class TMxTask;
class TMxTaskControl;
class TMxScheduler;
class TMxTimerQueue;

using TMxTaskEvent = std::function<void(TMxTask* Sender)>;
using TMxTimerEvent = std::function<void()>;

// What a scheduler's wake reaches: the thread that steps it. Shared with the wakes on
// their way, so that a scheduler may go while one is pending; once Set({}) has returned,
// no call of the former handler runs or will run.
class TMxWakeTarget {
 public:
  void Set(std::function<void()> OnWake);
  void Fire();

 private:
  std::mutex FLock;
  std::function<void()> FOnWake;
};

// The task lock: re-entrant. The wakes asked for under it (Defer) are fired when the
// thread's outermost hold ends. A brief lock: its holds are short, and the requesting
// thread and the talk threads take it many times per request.
class TMxTaskLock {
 public:
  TMxTaskLock() = default;
  TMxTaskLock(const TMxTaskLock&) = delete;
  TMxTaskLock& operator=(const TMxTaskLock&) = delete;

  void lock();
  void unlock();
  static void Defer(const std::shared_ptr<TMxWakeTarget>& Target);

 private:
  TMxBriefLock FLock;
};

TMxTaskLock& MxTaskLock();

// A one-shot or cyclic timer fired by its timer queue's thread. Start, Stop and
// Initialize are allowed from any thread in any state. Set OnExpiration before the
// first start.
class TMxTimer {
 public:
  // In the queue of the one timer thread.
  TMxTimer() = default;
  explicit TMxTimer(TMxTimerQueue& Queue) : FQueue(&Queue) {}
  // Stops the timer; when its handler runs on another thread, waits for the end.
  virtual ~TMxTimer();
  TMxTimer(const TMxTimer&) = delete;
  TMxTimer& operator=(const TMxTimer&) = delete;

  void Initialize(std::int64_t Interval, bool Cyclic, bool AutoStart);
  void Start();
  void Stop();
  // Stop, and when the handler runs on another thread, wait for its end: after it the
  // handler neither runs nor will run until the next start.
  void StopAndWait();
  // Milliseconds until expiry; 0 once expired.
  std::int64_t Remaining() const;
  bool Pending() const;
  // Inside the handler: false when a Stop or Start came after the
  // thread took this expiry, that is when the expiry no longer stands for the wait it
  // was armed for.
  bool ExpiryCurrent() const;
  // A poll whose time need not be exact shares the wakes of the other timers of its queue:
  // it fires early, by up to MxTimerShareEarly of its interval, when the queue fires
  // another timer anyway. Alone it fires on time.
  void SetSharesWakes(bool Shares);

  TMxTimerEvent OnExpiration;

 protected:
  virtual void Expiration();

 private:
  friend class TMxTimerQueue;
  TMxTimerQueue& Queue() const;

  TMxTimerQueue* const FQueue = nullptr;  // none: the one timer thread's, made on first use
  TMxTimer* Last = nullptr;
  TMxTimer* Next = nullptr;
  bool FPending = false;
  std::int64_t FExpirationTime = 0;
  std::int64_t FInterval = 0;
  bool FCyclic = false;
  bool FSharesWakes = false;
  std::uint64_t FStartCount = 0;  // every Start, Stop and Initialize counts
  std::uint64_t FFiredCount = 0;  // FStartCount when the thread took the expiry
};

// The timer thread: timers sorted by expiry (equal times in start order); it sleeps
// until the earliest one and runs the handlers without the queue lock. It sleeps on a
// timer descriptor that whoever changes the earliest expiry sets anew, so that a thread
// asleep wakes only when a timer is due: a time-out armed per request and stopped by its
// answer wakes it neither at its start nor at its stop.
//
// Another thread that watches the descriptor may take the firing over (Adopt): the queue's
// own thread then sleeps until it is handed back, and the adopter calls FireDue whenever
// the descriptor is readable.
class TMxTimerQueue : public TOurThread {
 public:
  explicit TMxTimerQueue(const AnsiString& ThreadName = "MxTimerQueue");
  ~TMxTimerQueue() override;

  // The timer descriptor: readable once a timer may be due.
  int Descriptor() const { return FWaitTimer; }
  // True: the calling thread fires the timers from now on; false: the queue's thread again.
  void Adopt(bool Adopted);
  // On the adopting thread: fires every timer due, and sets the descriptor for the next.
  void FireDue();

 protected:
  void Execute() override;
  void TerminatedSet() override;

 private:
  friend class TMxTimer;
  // Both with the queue lock held.
  void InsertTimer(TMxTimer* Timer);
  void RemoveTimer(TMxTimer* Timer);
  void Fire(TMxTimer* Timer, std::unique_lock<std::mutex>& Lock);
  // With the queue lock held: fires every timer due and returns when to look again.
  std::int64_t FireAllDue(std::unique_lock<std::mutex>& Lock);
  // With the queue lock held: the timer due at Now; after another fired, else one that
  // shares wakes and may fire early; none.
  TMxTimer* NextToFire(std::int64_t Now, bool AfterAnother) const;
  // With the queue lock held: the earliest expiry, at most the idle wait away.
  std::int64_t NextLook() const;
  // With the queue lock held, while the thread sleeps: its wait ends at End instead.
  void MoveWaitEnd(std::int64_t End);
  // Without the queue lock: until the control event is set or, with Timer, the
  // descriptor expires.
  void Sleep(bool Timer) const;
  void SignalControl() const;

  std::mutex ProtectTimerQueue;
  const int FWaitTimer;  // a timer descriptor on the tick clock
  const int FControl;    // an eventfd: adoption changed, or the end
  bool FAdopted = false;
  // When the thread's wait ends (MyGetTickCount); the lowest value while it is awake.
  std::int64_t FWaitEnd = std::numeric_limits<std::int64_t>::min();
  TMxTimer* TimerQueue = nullptr;
  TMxTimer* FFiring = nullptr;
  std::thread::id FFiringThread;
  std::condition_variable FFiringDone;
};

// The timer threads, each started on first use and ended when the program ends: the one
// for every timer, and the main scheduler's tasks' one.
TMxTimerQueue& MxTimerQueue();
TMxTimerQueue& MxMainTimerQueue();
// The queue of a task of Scheduler: the main scheduler's own, else the one timer thread's.
TMxTimerQueue& MxTimerQueueOf(const TMxScheduler* Scheduler);

class TMxTask {
 public:
  TMxTask(TMxScheduler* AScheduler, AnsiString ACaption);
  // A task of the main scheduler; raises "Main Scheduler not created!" without one.
  explicit TMxTask(AnsiString ACaption);
  // Kills the task (a wait is cancelled with eiAbort). Not from inside its own step
  // (MxFreeTask is for that), and not while another thread runs its step.
  virtual ~TMxTask();
  TMxTask(const TMxTask&) = delete;
  TMxTask& operator=(const TMxTask&) = delete;

  void Start();
  // Never blocks: grants or suspends at once; the current step runs on to its end.
  void WaitFor(TMxTaskControl* ATaskControl, std::int64_t ATimeout);
  void Sleep(std::int64_t ATime);
  void Terminate();
  void Kill();
  void SetPriority(int Value);
  // Its timed waits end early to share the wakes of other timers (TMxTimer::SetSharesWakes):
  // for a task whose waits are polls.
  void SetSharesWakes(bool Shares) { Timer->SetSharesWakes(Shares); }
  bool IsReady() const { return FState == tsReady; }
  bool IsActive() const { return Active; }

  const AnsiString& Caption() const { return FCaption; }
  TMxTaskState State() const { return FState; }
  TMxExecuteInfo ExecuteInfo() const;
  int Priority() const;
  TMxScheduler* Scheduler() const { return FScheduler; }

  TMxTaskEvent OnExecute;
  TMxTaskEvent OnSuspend;
  TMxTaskEvent OnResume;
  TMxTaskEvent OnTimeout;

  // Used by the controls, the scheduler and the timer (task lock held).
  bool TaskSuspend(TMxTaskControl* Control, std::int64_t Timeout);
  void TaskResume(TMxTaskControl* Control, TMxExecuteInfo Info);
  void SetTaskInfo(TMxTaskControl* Control, TMxExecuteInfo Info) { FExecuteInfo = Info; }
  void TaskExecute();
  void Timeout();
  void WakeUp();

 protected:
  virtual void Execute();

 private:
  friend class TMxScheduler;
  friend class TMxTaskControl;
  void TimerExpired();
  // Task lock held, as the task leaves a wait.
  void EndAwaitSoon();
  void StopTimer();
  AnsiString StateText() const;
  static void RingAppend(TMxTask*& Head, TMxTask* Task);
  static void RingRemove(TMxTask*& Head, TMxTask* Task);

  AnsiString FCaption;
  std::atomic<TMxTaskState> FState{tsCreated};
  std::atomic<bool> Active{false};
  TMxExecuteInfo FExecuteInfo = eiSuccess;
  TMxTask* Last = nullptr;  // ring links: the ready ring or a control's waiting ring
  TMxTask* Next = nullptr;
  int FPriority = MxNormalPriority;
  std::unique_ptr<TMxTimer> Timer;
  TMxTaskControl* FSuspender = nullptr;
  bool FSleeping = false;
  bool FTimed = false;  // the timer was started for the present wait (task lock held)
  bool FAwaitsSoon = false;  // its wait counts in the scheduler's AwaitSoon
  TMxScheduler* const FScheduler;
};

// Base of what a task waits on; waiting tasks form a ring in arrival order.
// Destroying a control releases its waiters with eiReset.
class TMxTaskControl {
 public:
  TMxTaskControl() = default;
  virtual ~TMxTaskControl();
  TMxTaskControl(const TMxTaskControl&) = delete;
  TMxTaskControl& operator=(const TMxTaskControl&) = delete;

  // Releases one waiting task with eiAbort.
  virtual void ReleaseTask(TMxTask* Task);
  // Releases every waiting task with eiReset.
  virtual void Reset();
  // Under the task lock, once for each task that suspends on it: whether its release is
  // expected within microseconds, so that the task's scheduler looks a while before it
  // sleeps (TMxScheduler::AwaitSoon) until the task leaves the wait.
  virtual bool TakeReleaseSoon() { return false; }
  // Available: eiSuccess, the task stays ready; Timeout -1: eiUnavailable; else the
  // task is suspended. Test and suspension are one step under the task lock.
  virtual void TaskWaitFor(TMxTask* Task, std::int64_t Timeout);
  int TaskCount() const;

 protected:
  // Under the task lock: grants the control to Task when it is available.
  virtual bool TryGrant(TMxTask* Task) = 0;
  void ReleaseWithInfo(TMxTask* Task, TMxExecuteInfo Info);
  void SuspendTask(TMxTask* Task, std::int64_t Timeout);
  void ResumeTask(TMxTask* Task, TMxExecuteInfo Info);
  void ReleaseAll(TMxExecuteInfo Info);
  // The oldest waiting task, or none.
  TMxTask* OldestWaiting() const { return FWaitingTasks; }

 private:
  friend class TMxTask;
  void Unlink(TMxTask* Task);

  TMxTask* FWaitingTasks = nullptr;
  int FTaskCount = 0;
};

// A level signal: while ready, every wait on it is granted at once.
class TMxSignal : public TMxTaskControl {
 public:
  // Setting releases every waiting task with eiSuccess, the oldest first.
  void SetReady(bool Value);
  bool Ready() const;

 protected:
  bool TryGrant(TMxTask* Task) override { return FReady; }

 private:
  bool FReady = false;
};

// An owner semaphore: a free one is granted and belongs to that task until it releases.
class TMxSemaphore : public TMxTaskControl {
 public:
  // Ownership passes to the oldest waiting task. Raises "Semaphore Release Error"
  // (and logs it) when Sender is not the owner.
  void Release(TMxTask* Sender);
  bool IsOwner(TMxTask* Sender) const;

 protected:
  bool TryGrant(TMxTask* Task) override;

 private:
  TMxTask* ActualTask = nullptr;
};

class TMxSchedulerThread : public TOurThread {
 public:
  TMxSchedulerThread(TMxScheduler* AOwner, const AnsiString& ThreadName);
  ~TMxSchedulerThread() override;

 protected:
  void Execute() override;
  void TerminatedSet() override;

 private:
  TMxScheduler* const FOwner;
};

// Five ready rings, strict priority between them, round robin within each. The main
// scheduler is stepped by the GUI thread (TMxQtBridge) or the plain loop; a threaded
// scheduler drives a thread of its own, which sleeps in its poller while no task is
// ready and serves the descriptors watched there. Tasks must be destroyed before their
// scheduler.
class TMxScheduler {
 public:
  TMxScheduler();
  explicit TMxScheduler(const AnsiString& ThreadName);
  ~TMxScheduler();
  TMxScheduler(const TMxScheduler&) = delete;
  TMxScheduler& operator=(const TMxScheduler&) = delete;

  // One step of one ready task; returns at once while a step is in progress on this
  // scheduler (a step that runs a modal dialog re-enters the event loop).
  void Execute();
  // One step when a task is ready; true ("Done") when none is ready afterwards.
  bool AppIdleExecute();
  void InsertTask(TMxTask* Task);
  void RemoveTask(TMxTask* Task);

  int TaskCount() const { return FTaskCount; }
  bool Threaded() const { return FThreaded; }
  bool Busy() const { return FBusy; }
  TMxSchedulerThread* TaskThread() const { return FTaskThread.get(); }
  // The thread-safe wake of the thread that steps an unthreaded scheduler: called when
  // the first task becomes ready (once the task lock is let go), and by Wake. Once it
  // has been replaced, the former one is not called any more.
  void SetOnWake(std::function<void()> OnWake);
  void Wake();
  // A task of this scheduler begins or ends a wait for something that mostly comes
  // within microseconds (an answer on loopback): while any such wait lasts, a threaded
  // scheduler's thread (or the plain loop of the main one) that runs out of ready tasks
  // spins a while before it sleeps, and so mostly meets the answer awake. Each Begin is
  // ended once, from any thread.
  void AwaitSoon(bool Begin);
  bool AwaitingSoon() const { return FAwaitingSoon > 0; }
  // Threaded schedulers only: OnReadable runs on the scheduler's thread, between steps,
  // while Fd is readable (with Once: once for each arming, see TMxPoller::Watch);
  // UnwatchDescriptor returns once none runs or will run.
  void WatchDescriptor(int Fd, std::function<void()> OnReadable, bool Once = false);
  void RearmDescriptor(int Fd);
  // In a handler of a watched descriptor: see TMxPoller::ReadySince.
  std::int64_t DescriptorReadySince() const;
  void UnwatchDescriptor(int Fd);
  // The threaded scheduler whose thread calls, or none (the GUI thread, any other).
  static TMxScheduler* Current();

 private:
  friend class TMxSchedulerThread;
  // The threaded scheduler's wait between steps: a blocking one when no task is ready,
  // else a look after MxStepsBetweenPolls steps.
  void Poll(bool Idle);

  std::array<TMxTask*, MxPriorityCount> ReadyTasks{};
  bool FBusy = false;
  std::atomic<int> FTaskCount{0};
  const bool FThreaded;
  int FStepsSincePoll = 0;
  std::atomic<int> FAwaitingSoon{0};
  const std::shared_ptr<TMxWakeTarget> FWake = std::make_shared<TMxWakeTarget>();
  std::unique_ptr<TMxPoller> FPoller;  // threaded only; outlives the thread
  std::unique_ptr<TMxSchedulerThread> FTaskThread;
  // Tasks freed from inside their own step; the step's end frees them.
  friend void MxFreeTask(std::unique_ptr<TMxTask> Task);
  std::vector<std::unique_ptr<TMxTask>> FRetired;
};

// Frees Task. A task running its step on the calling thread (an owner that its own step
// destroys) is killed now and freed once that step has returned.
void MxFreeTask(std::unique_ptr<TMxTask> Task);

// The main scheduler (none until created); the shell creates it once at start-up.
TMxScheduler* MxScheduler();
void MxCreateMainScheduler();
void MxFreeMainScheduler();

}  // namespace vt
