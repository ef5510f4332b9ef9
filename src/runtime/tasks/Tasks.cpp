// Timers, tasks, task controls and schedulers; see Tasks.h.
#include "runtime/tasks/Tasks.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <limits>
#include <utility>

#include "platform/Exceptions.h"
#include "runtime/diagnostics/DebugLog.h"
#include "runtime/objects/ProcessGlobal.h"
#include "runtime/tasks/TickTimer.h"

namespace vt {

namespace {

using TTaskLock = std::lock_guard<TMxTaskLock>;

// The calling thread's holds of the task lock, and the wakes to fire after the last.
thread_local int GTaskLockDepth = 0;
thread_local std::vector<std::shared_ptr<TMxWakeTarget>> GPendingWakes;
thread_local TMxScheduler* GCurrentScheduler = nullptr;

TMxGlobal<TMxScheduler> GMainScheduler;

TMxScheduler* MainSchedulerOrRaise() {
  TMxScheduler* s = GMainScheduler.Get();
  if (!s) throw Exception("Main Scheduler not created!");
  return s;
}

}  // namespace

// ---- The task lock and the wakes ----

void TMxWakeTarget::Set(std::function<void()> OnWake) {
  std::lock_guard lock(FLock);
  FOnWake = std::move(OnWake);
}

void TMxWakeTarget::Fire() {
  std::lock_guard lock(FLock);
  if (FOnWake) FOnWake();
}

TMxTaskLock& MxTaskLock() {
  static TMxTaskLock lock;
  return lock;
}

// The thread's depth tells whether it holds the lock already: there is only one.
void TMxTaskLock::lock() {
  if (GTaskLockDepth++ == 0) FLock.lock();
}

void TMxTaskLock::unlock() {
  if (--GTaskLockDepth > 0) return;
  if (GPendingWakes.empty()) {
    FLock.unlock();
    return;
  }
  std::vector<std::shared_ptr<TMxWakeTarget>> wakes;
  wakes.swap(GPendingWakes);
  FLock.unlock();
  // Unlocking must not throw; a wake handler only posts or signals.
  try {
    for (const auto& w : wakes) w->Fire();
  } catch (...) {
  }
  // The list's storage is kept for the next wakes of this thread.
  wakes.clear();
  if (GPendingWakes.empty()) GPendingWakes.swap(wakes);
}

void TMxTaskLock::Defer(const std::shared_ptr<TMxWakeTarget>& Target) {
  if (std::find(GPendingWakes.begin(), GPendingWakes.end(), Target) == GPendingWakes.end())
    GPendingWakes.push_back(Target);
}

// ---- Timers ----

// A handler running on the timer thread must not outlive its timer.
TMxTimer::~TMxTimer() { StopAndWait(); }

TMxTimerQueue& TMxTimer::Queue() const { return FQueue ? *FQueue : MxTimerQueue(); }

void TMxTimer::StopAndWait() {
  TMxTimerQueue& q = Queue();
  std::unique_lock lock(q.ProtectTimerQueue);
  if (FPending) q.RemoveTimer(this);
  ++FStartCount;
  q.FFiringDone.wait(lock, [&] { return q.FFiring != this || q.FFiringThread == std::this_thread::get_id(); });
}

void TMxTimer::Initialize(std::int64_t Interval, bool Cyclic, bool AutoStart) {
  TMxTimerQueue& q = Queue();
  std::lock_guard lock(q.ProtectTimerQueue);
  if (FPending) q.RemoveTimer(this);
  FInterval = Interval;
  FCyclic = Cyclic;
  ++FStartCount;
  if (AutoStart) q.InsertTimer(this);
}

void TMxTimer::Start() {
  TMxTimerQueue& q = Queue();
  std::lock_guard lock(q.ProtectTimerQueue);
  if (FPending) q.RemoveTimer(this);
  ++FStartCount;
  q.InsertTimer(this);
}

void TMxTimer::Stop() {
  TMxTimerQueue& q = Queue();
  std::lock_guard lock(q.ProtectTimerQueue);
  if (FPending) q.RemoveTimer(this);
  ++FStartCount;
}

std::int64_t TMxTimer::Remaining() const {
  std::lock_guard lock(Queue().ProtectTimerQueue);
  return std::max<std::int64_t>(0, FExpirationTime - MyGetTickCount());
}

bool TMxTimer::Pending() const {
  std::lock_guard lock(Queue().ProtectTimerQueue);
  return FPending;
}

bool TMxTimer::ExpiryCurrent() const {
  std::lock_guard lock(Queue().ProtectTimerQueue);
  return FFiredCount == FStartCount;
}

void TMxTimer::SetSharesWakes(bool Shares) {
  std::lock_guard lock(Queue().ProtectTimerQueue);
  FSharesWakes = Shares;
}

void TMxTimer::Expiration() {
  if (OnExpiration) OnExpiration();
}

namespace {

// Empties an eventfd or timer descriptor.
void ReadCount(int Fd) {
  std::uint64_t count;
  [[maybe_unused]] const auto n = read(Fd, &count, sizeof count);
}

// The tick clock is the monotonic clock in milliseconds.
int NewWaitTimer() {
  const int fd = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);
  if (fd < 0) throw Exception("MxTimerQueue: no timer descriptor");
  return fd;
}

}  // namespace

TMxTimerQueue::TMxTimerQueue(const AnsiString& ThreadName)
    : FWaitTimer(NewWaitTimer()), FControl(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  if (FControl < 0) throw Exception("MxTimerQueue: no control event");
  SetThreadName(ThreadName);
  Start();
}

TMxTimerQueue::~TMxTimerQueue() {
  ShutdownThread();
  close(FControl);
  close(FWaitTimer);
}

TMxTimerQueue& MxTimerQueue() {
  static TMxTimerQueue queue;
  return queue;
}

TMxTimerQueue& MxMainTimerQueue() {
  static TMxTimerQueue queue("MxMainTimers");
  return queue;
}

TMxTimerQueue& MxTimerQueueOf(const TMxScheduler* Scheduler) {
  return Scheduler && Scheduler == GMainScheduler.Get() ? MxMainTimerQueue() : MxTimerQueue();
}

// Behind every timer that expires at the same time or earlier. A new head expiring
// before the thread's wait ends moves that end forward.
void TMxTimerQueue::InsertTimer(TMxTimer* Timer) {
  Timer->FExpirationTime = TickAfter(Timer->FInterval);
  Timer->FPending = true;
  TMxTimer* prev = nullptr;
  TMxTimer* cur = TimerQueue;
  while (cur && cur->FExpirationTime <= Timer->FExpirationTime) {
    prev = cur;
    cur = cur->Next;
  }
  Timer->Last = prev;
  Timer->Next = cur;
  if (cur) cur->Last = Timer;
  if (prev) {
    prev->Next = Timer;
    return;
  }
  TimerQueue = Timer;
  if (Timer->FExpirationTime < FWaitEnd) MoveWaitEnd(Timer->FExpirationTime);
}

// A head that the sleeping thread waits for moves its wait only when it was the last
// timer: otherwise the thread wakes at the head's time once and sleeps on until the next.
// A time-out armed per request mostly ends by its answer within microseconds, under the
// task lock; moving the wait at each would cost a system call there, while the wakes for
// nothing come at most once per time-out's length.
void TMxTimerQueue::RemoveTimer(TMxTimer* Timer) {
  const bool awaited = !Timer->Last && !Timer->Next && Timer->FExpirationTime == FWaitEnd;
  if (Timer->Last)
    Timer->Last->Next = Timer->Next;
  else
    TimerQueue = Timer->Next;
  if (Timer->Next) Timer->Next->Last = Timer->Last;
  Timer->Last = Timer->Next = nullptr;
  Timer->FPending = false;
  if (awaited) MoveWaitEnd(NextLook());
}

void TMxTimerQueue::MoveWaitEnd(std::int64_t End) {
  FWaitEnd = End;
  // Never 0, which would disarm it; a time passed expires at once.
  const std::int64_t ns = std::max<std::int64_t>(End, 0) * 1'000'000 + 1;
  itimerspec spec{};
  spec.it_value.tv_sec = static_cast<time_t>(ns / 1'000'000'000);
  spec.it_value.tv_nsec = static_cast<long>(ns % 1'000'000'000);
  timerfd_settime(FWaitTimer, TFD_TIMER_ABSTIME, &spec, nullptr);
}

void TMxTimerQueue::Sleep(bool Timer) const {
  pollfd fds[] = {{FControl, POLLIN, 0}, {FWaitTimer, POLLIN, 0}};
  while (poll(fds, Timer ? 2 : 1, -1) < 0 && errno == EINTR) continue;
  for (const pollfd& fd : fds)
    if (fd.revents) ReadCount(fd.fd);
}

void TMxTimerQueue::SignalControl() const {
  const std::uint64_t one = 1;
  [[maybe_unused]] const auto n = write(FControl, &one, sizeof one);
}

void TMxTimerQueue::TerminatedSet() { SignalControl(); }

// While adopted, the thread sleeps on the control event alone: the adopter fires.
void TMxTimerQueue::Execute() {
  std::unique_lock lock(ProtectTimerQueue);
  while (!GetIsTerminated()) {
    const bool fires = !FAdopted;
    // Set under the lock that guards the queue: a change of the head after this look
    // sets it anew, so the sleep below cannot miss it.
    if (fires) MoveWaitEnd(FireAllDue(lock));
    lock.unlock();
    Sleep(fires);
    lock.lock();
    // Awake: the next look at the queue sees every insertion, so none needs to move it.
    if (!FAdopted)
      FWaitEnd = std::numeric_limits<std::int64_t>::min();
    else if (fires)  // adopted during this sleep, which may have taken the adopter's expiry
      MoveWaitEnd(NextLook());
  }
}

// At most the idle wait: the firing thread looks again then, and a far expiry never
// reaches the clock's limits. The wait is set for the head's own expiry: a timer that
// shares wakes fires early only beside another.
std::int64_t TMxTimerQueue::FireAllDue(std::unique_lock<std::mutex>& Lock) {
  for (bool fired = false;; fired = true) {
    const std::int64_t now = MyGetTickCount();
    TMxTimer* next = NextToFire(now, fired);
    if (!next) {
      const TMxTimer* head = TimerQueue;
      return now + (head ? std::min(head->FExpirationTime - now, MxTimerQueueIdleWait) : MxTimerQueueIdleWait);
    }
    Fire(next, Lock);
  }
}

TMxTimer* TMxTimerQueue::NextToFire(std::int64_t Now, bool AfterAnother) const {
  if (TimerQueue && TimerQueue->FExpirationTime <= Now) return TimerQueue;
  if (!AfterAnother) return nullptr;
  // Most timers share no wakes: they cost the scan a flag's look.
  for (TMxTimer* timer = TimerQueue; timer; timer = timer->Next) {
    if (!timer->FSharesWakes) continue;
    const auto early = static_cast<std::int64_t>(static_cast<double>(timer->FInterval) * MxTimerShareEarly);
    if (timer->FExpirationTime - early <= Now) return timer;
  }
  return nullptr;
}

std::int64_t TMxTimerQueue::NextLook() const {
  const std::int64_t idleEnd = TickAfter(MxTimerQueueIdleWait);
  return TimerQueue ? std::min(TimerQueue->FExpirationTime, idleEnd) : idleEnd;
}

void TMxTimerQueue::Adopt(bool Adopted) {
  std::unique_lock lock(ProtectTimerQueue);
  FAdopted = Adopted;
  // The descriptor is set for the adopter's first wait; the thread looks again.
  if (Adopted) MoveWaitEnd(NextLook());
  SignalControl();
}

void TMxTimerQueue::FireDue() {
  ReadCount(FWaitTimer);
  std::unique_lock lock(ProtectTimerQueue);
  if (!FAdopted) return;  // handed back meanwhile: the thread fires
  FWaitEnd = std::numeric_limits<std::int64_t>::min();
  MoveWaitEnd(FireAllDue(lock));
}

void TMxTimerQueue::Fire(TMxTimer* Timer, std::unique_lock<std::mutex>& Lock) {
  RemoveTimer(Timer);
  if (Timer->FCyclic) InsertTimer(Timer);  // counted from now: the period drifts by the handling time
  Timer->FFiredCount = Timer->FStartCount;
  FFiring = Timer;
  FFiringThread = std::this_thread::get_id();
  Lock.unlock();
  // A failing handler must not stop every later time-out.
  try {
    Timer->Expiration();
  } catch (...) {
    LogError("MxTimerQueue: " + CurrentExceptionText());
  }
  Lock.lock();
  FFiring = nullptr;
  FFiringThread = {};
  FFiringDone.notify_all();
}

// ---- Tasks ----

TMxTask::TMxTask(TMxScheduler* AScheduler, AnsiString ACaption)
    : FCaption(std::move(ACaption)),
      Timer(std::make_unique<TMxTimer>(MxTimerQueueOf(AScheduler))),
      FScheduler(AScheduler) {
  Timer->OnExpiration = [this] { TimerExpired(); };
}

TMxTask::TMxTask(AnsiString ACaption) : TMxTask(MainSchedulerOrRaise(), std::move(ACaption)) {}

TMxTask::~TMxTask() {
  try {
    Kill();
  } catch (...) {
  }
  // Without the task lock: a time-out in progress needs it to finish. The handler reads
  // the timer's pointer, so it must be over before the pointer is cleared.
  Timer->StopAndWait();
  Timer.reset();
}

AnsiString TMxTask::StateText() const {
  static const char* const names[] = {"Created", "Ready", "Suspended", "Terminated"};
  return AnsiString("Actual State = ") + names[FState];
}

TMxExecuteInfo TMxTask::ExecuteInfo() const {
  TTaskLock lock(MxTaskLock());
  return FExecuteInfo;
}

int TMxTask::Priority() const {
  TTaskLock lock(MxTaskLock());
  return FPriority;
}

void TMxTask::Start() {
  TTaskLock lock(MxTaskLock());
  if (FState != tsCreated && FState != tsTerminated) throw Exception("Can not start task");
  FState = tsReady;
  FScheduler->InsertTask(this);
}

void TMxTask::WaitFor(TMxTaskControl* ATaskControl, std::int64_t ATimeout) {
  if (!ATaskControl) throw Exception("TMxTask.WaitFor: no task control");
  ATaskControl->TaskWaitFor(this, ATimeout);
}

void TMxTask::Sleep(std::int64_t ATime) {
  TTaskLock lock(MxTaskLock());
  if (FState != tsReady) {
    LogInfo("Task Sleep Error");
    throw Exception("Task Sleep Error");
  }
  TaskSuspend(nullptr, MxNoTimeout);
  FSleeping = true;
  FTimed = true;
  Timer->Initialize(ATime, false, true);
}

void TMxTask::Terminate() {
  TTaskLock lock(MxTaskLock());
  switch (FState) {
    case tsCreated:
    case tsTerminated:
      throw Exception("Task Terminate Error: " + StateText());
    case tsReady:
      FState = tsTerminated;
      FScheduler->RemoveTask(this);
      break;
    case tsSuspended:
      // Leaves its wait without being released: no ExecuteInfo, no OnResume.
      if (FSuspender) FSuspender->Unlink(this);
      StopTimer();
      EndAwaitSoon();
      FSuspender = nullptr;
      FSleeping = false;
      FState = tsTerminated;
      break;
  }
}

void TMxTask::Kill() {
  TTaskLock lock(MxTaskLock());
  if (FState == tsSuspended && FSuspender) FSuspender->ReleaseTask(this);
  if (FState == tsReady || FState == tsSuspended) Terminate();
}

void TMxTask::SetPriority(int Value) {
  TTaskLock lock(MxTaskLock());
  if (FState == tsReady) throw Exception("Task Set Priority Error");
  if (Value < 0 || Value >= MxPriorityCount) throw Exception("Invalid Priority Value");
  FPriority = Value;
}

bool TMxTask::TaskSuspend(TMxTaskControl* Control, std::int64_t Timeout) {
  TTaskLock lock(MxTaskLock());
  switch (FState) {
    case tsCreated:
    case tsTerminated:
      throw Exception("Task Suspend Error! " + StateText() + " " + FCaption);
    case tsSuspended:
      return false;  // already waiting: it joins no second ring
    case tsReady:
      break;
  }
  FState = tsSuspended;
  FSuspender = Control;
  FSleeping = false;
  FScheduler->RemoveTask(this);
  if (Control && Control->TakeReleaseSoon()) {
    FAwaitsSoon = true;
    FScheduler->AwaitSoon(true);
  }
  if (Timeout != MxNoTimeout) {
    FTimed = true;
    Timer->Initialize(Timeout, false, true);
  }
  if (OnSuspend) OnSuspend(this);
  return true;
}

void TMxTask::TaskResume(TMxTaskControl* Control, TMxExecuteInfo Info) {
  TTaskLock lock(MxTaskLock());
  if (FState != tsSuspended) throw Exception("Task Resume Error");
  if (FSuspender != Control) throw Exception("Task Resume Error2");
  FState = tsReady;
  FSuspender = nullptr;
  FSleeping = false;
  FExecuteInfo = Info;
  StopTimer();
  EndAwaitSoon();
  FScheduler->InsertTask(this);
  if (OnResume) OnResume(this);
}

void TMxTask::TaskExecute() {
  if (FState != tsReady) return;  // ended by another thread after the scheduler picked it
  Active = true;
  try {
    Execute();
  } catch (...) {
    const AnsiString failure = CurrentExceptionText();
    try {
      Kill();
    } catch (...) {
    }
    LogInfo(failure + " - " + FCaption);
  }
  Active = false;
}

void TMxTask::Execute() {
  if (OnExecute) OnExecute(this);
}

// On the timer thread. An expiry that a release, a stop or a new wait overtook is
// dropped: it belongs to a wait that is over.
void TMxTask::TimerExpired() {
  TTaskLock lock(MxTaskLock());
  if (!Timer->ExpiryCurrent()) return;
  if (FSleeping)
    WakeUp();
  else
    Timeout();
}

void TMxTask::Timeout() {
  TTaskLock lock(MxTaskLock());
  if (!FSuspender) throw Exception("Task Timeout Error");
  if (OnTimeout) OnTimeout(this);
  FSuspender->ReleaseWithInfo(this, eiTimeout);
}

void TMxTask::WakeUp() { TaskResume(nullptr, eiSuccess); }

// A wait without time-out leaves the timer and its queue's lock alone. An expiry taken
// before the last stop is dropped by TimerExpired whether or not a stop follows it.
void TMxTask::StopTimer() {
  if (std::exchange(FTimed, false)) Timer->Stop();
}

void TMxTask::EndAwaitSoon() {
  if (!FAwaitsSoon) return;
  FAwaitsSoon = false;
  FScheduler->AwaitSoon(false);
}

// Rings are circular and doubly linked through the tasks; the head is the oldest entry
// (the next to run, or the oldest waiter) and a new entry goes just before it.
void TMxTask::RingAppend(TMxTask*& Head, TMxTask* Task) {
  if (!Head) {
    Task->Next = Task->Last = Task;
    Head = Task;
    return;
  }
  TMxTask* tail = Head->Last;
  tail->Next = Task;
  Task->Last = tail;
  Task->Next = Head;
  Head->Last = Task;
}

void TMxTask::RingRemove(TMxTask*& Head, TMxTask* Task) {
  if (Task->Next == Task) {
    Head = nullptr;
  } else {
    Task->Last->Next = Task->Next;
    Task->Next->Last = Task->Last;
    if (Head == Task) Head = Task->Next;
  }
  Task->Next = Task->Last = nullptr;
}

// ---- Task controls ----

TMxTaskControl::~TMxTaskControl() { ReleaseAll(eiReset); }

void TMxTaskControl::ReleaseTask(TMxTask* Task) { ReleaseWithInfo(Task, eiAbort); }

void TMxTaskControl::Reset() { ReleaseAll(eiReset); }

void TMxTaskControl::ReleaseAll(TMxExecuteInfo Info) {
  TTaskLock lock(MxTaskLock());
  while (FWaitingTasks) ResumeTask(FWaitingTasks, Info);
}

void TMxTaskControl::TaskWaitFor(TMxTask* Task, std::int64_t Timeout) {
  TTaskLock lock(MxTaskLock());
  if (TryGrant(Task))
    Task->SetTaskInfo(this, eiSuccess);
  else if (Timeout == MxNoSuspend)
    Task->SetTaskInfo(this, eiUnavailable);
  else
    SuspendTask(Task, Timeout);
}

int TMxTaskControl::TaskCount() const {
  TTaskLock lock(MxTaskLock());
  return FTaskCount;
}

void TMxTaskControl::ReleaseWithInfo(TMxTask* Task, TMxExecuteInfo Info) {
  TTaskLock lock(MxTaskLock());
  if (!Task || Task->FState != tsSuspended || Task->FSuspender != this) throw Exception("Release Task Error");
  ResumeTask(Task, Info);
}

void TMxTaskControl::SuspendTask(TMxTask* Task, std::int64_t Timeout) {
  TTaskLock lock(MxTaskLock());
  if (!Task->TaskSuspend(this, Timeout)) return;
  TMxTask::RingAppend(FWaitingTasks, Task);
  ++FTaskCount;
}

void TMxTaskControl::ResumeTask(TMxTask* Task, TMxExecuteInfo Info) {
  TTaskLock lock(MxTaskLock());
  Unlink(Task);
  Task->TaskResume(this, Info);
}

void TMxTaskControl::Unlink(TMxTask* Task) {
  TMxTask::RingRemove(FWaitingTasks, Task);
  --FTaskCount;
}

void TMxSignal::SetReady(bool Value) {
  TTaskLock lock(MxTaskLock());
  FReady = Value;
  if (Value) ReleaseAll(eiSuccess);
}

bool TMxSignal::Ready() const {
  TTaskLock lock(MxTaskLock());
  return FReady;
}

bool TMxSemaphore::TryGrant(TMxTask* Task) {
  if (ActualTask) return false;
  ActualTask = Task;
  return true;
}

void TMxSemaphore::Release(TMxTask* Sender) {
  TTaskLock lock(MxTaskLock());
  if (Sender != ActualTask) {
    LogInfo("Semaphore Release Error");
    throw Exception("Semaphore Release Error");
  }
  ActualTask = OldestWaiting();
  if (ActualTask) ResumeTask(ActualTask, eiSuccess);
}

bool TMxSemaphore::IsOwner(TMxTask* Sender) const {
  TTaskLock lock(MxTaskLock());
  return Sender == ActualTask;
}

// ---- Schedulers ----

TMxSchedulerThread::TMxSchedulerThread(TMxScheduler* AOwner, const AnsiString& ThreadName) : FOwner(AOwner) {
  SetThreadName(ThreadName);
  SetPriority(tpLower);
  Start();
}

TMxSchedulerThread::~TMxSchedulerThread() { ShutdownThread(); }

void TMxSchedulerThread::Execute() {
  GCurrentScheduler = FOwner;
  if (MainFormExitRequest) return;
  while (!GetIsTerminated()) FOwner->Execute();
}

// Ends the wait for a ready task for good; nothing else would wake it at shutdown.
void TMxSchedulerThread::TerminatedSet() { FOwner->FPoller->Close(); }

TMxScheduler::TMxScheduler() : FThreaded(false) {}

TMxScheduler::TMxScheduler(const AnsiString& ThreadName) : FThreaded(true), FPoller(std::make_unique<TMxPoller>()) {
  FWake->Set([poller = FPoller.get()] { poller->Wake(); });
  FTaskThread = std::make_unique<TMxSchedulerThread>(this, ThreadName);
}

TMxScheduler::~TMxScheduler() {
  FTaskThread.reset();
  FWake->Set({});
  // Tasks still ready lose their scheduler: they end here, so that nothing reaches it.
  TTaskLock lock(MxTaskLock());
  for (TMxTask*& head : ReadyTasks)
    while (TMxTask* t = head) {
      TMxTask::RingRemove(head, t);
      t->FState = tsTerminated;
    }
}

void TMxScheduler::Execute() {
  if (FBusy) return;
  FBusy = true;
  TMxTask* task = nullptr;
  {
    TTaskLock lock(MxTaskLock());
    for (TMxTask*& head : ReadyTasks)
      if (head) {
        task = head;
        head = task->Next;  // round robin within the ring
        break;
      }
  }
  if (task) task->TaskExecute();
  if (FThreaded) Poll(!task);
  FRetired.clear();
  FBusy = false;
}

void TMxScheduler::Poll(bool Idle) {
  if (!Idle && ++FStepsSincePoll < MxStepsBetweenPolls) return;
  FStepsSincePoll = 0;
  FPoller->Wait(Idle, AwaitingSoon(), [this] { return FTaskCount == 0; });
}

bool TMxScheduler::AppIdleExecute() {
  if (FTaskCount > 0) Execute();
  return FTaskCount == 0;
}

void TMxScheduler::InsertTask(TMxTask* Task) {
  TTaskLock lock(MxTaskLock());
  TMxTask::RingAppend(ReadyTasks[Task->FPriority], Task);
  if (FTaskCount++ == 0) TMxTaskLock::Defer(FWake);
}

void TMxScheduler::RemoveTask(TMxTask* Task) {
  TTaskLock lock(MxTaskLock());
  TMxTask::RingRemove(ReadyTasks[Task->FPriority], Task);
  --FTaskCount;
}

void TMxScheduler::AwaitSoon(bool Begin) { FAwaitingSoon += Begin ? 1 : -1; }

void TMxScheduler::SetOnWake(std::function<void()> OnWake) { FWake->Set(std::move(OnWake)); }

void TMxScheduler::Wake() { FWake->Fire(); }

void TMxScheduler::WatchDescriptor(int Fd, std::function<void()> OnReadable, bool Once) {
  if (!FPoller) throw Exception("TMxScheduler.WatchDescriptor: the scheduler has no thread of its own");
  FPoller->Watch(Fd, std::move(OnReadable), Once);
}

void TMxScheduler::RearmDescriptor(int Fd) {
  if (FPoller) FPoller->Rearm(Fd);
}

std::int64_t TMxScheduler::DescriptorReadySince() const { return FPoller ? FPoller->ReadySince() : 0; }

void TMxScheduler::UnwatchDescriptor(int Fd) {
  if (FPoller) FPoller->Unwatch(Fd);
}

TMxScheduler* TMxScheduler::Current() { return GCurrentScheduler; }

void MxFreeTask(std::unique_ptr<TMxTask> Task) {
  if (!Task || !Task->IsActive()) return;
  Task->Kill();
  TMxScheduler* scheduler = Task->Scheduler();
  scheduler->FRetired.push_back(std::move(Task));
}

TMxScheduler* MxScheduler() { return GMainScheduler.Get(); }

void MxCreateMainScheduler() { GMainScheduler.Create("MxCreateMainScheduler: main scheduler already exists"); }

void MxFreeMainScheduler() { GMainScheduler.Free(); }

}  // namespace vt
