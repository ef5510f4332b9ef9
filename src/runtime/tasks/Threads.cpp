// Worker threads, the thread list and the thread manager; see Threads.h.
#include "runtime/tasks/Threads.h"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "runtime/diagnostics/DebugLog.h"

namespace vt {

// Gives the runtime a closable event, a base for worker threads, a thread that runs queued jobs
// and a manager that serves its clients from one poll loop. A write to a client's eventfd ends the
// manager's poll, which maps the signalled index back to the client and runs its handler. Changes
// to the client set, newly armed descriptors and termination reach that loop through the control
// event at index 0. Ending a thread takes two steps, an atomic flag and then a virtual hook that
// wakes its wait, so the flag must be set before the hook runs.
void TEvent::SetEvent() {
  std::lock_guard lock(FLock);
  FSet = true;
  FCond.notify_all();
}

void TEvent::ResetEvent() {
  std::lock_guard lock(FLock);
  FSet = false;
}

void TEvent::Close() {
  std::lock_guard lock(FLock);
  FClosed = true;
  FCond.notify_all();
}

bool TEvent::WaitFor(std::int64_t Milliseconds) {
  std::unique_lock lock(FLock);
  const auto ready = [this] { return FSet || FClosed; };
  // The predicate is tested before sleeping, so a set or closed event returns at once and 0 merely
  // tests the state. An unlimited wait ends only when the predicate holds, hence the plain true.
  if (Milliseconds < 0 || Milliseconds > MxLongestWait) {
    FCond.wait(lock, ready);
    return true;
  }
  return FCond.wait_for(lock, std::chrono::milliseconds(Milliseconds), ready);
}

namespace {

// Function-local, so that the list exists before the first thread and after the last.
std::mutex& ThreadListLock() {
  static std::mutex lock;
  return lock;
}
std::vector<TOurThread*>& ThreadList() {
  static std::vector<TOurThread*> list;
  return list;
}

// Erasing an absent pointer changes nothing, so ShutdownThread and the base destructor can both
// call this.
void Unlist(TOurThread* Thread) {
  std::lock_guard lock(ThreadListLock());
  auto& list = ThreadList();
  list.erase(std::remove(list.begin(), list.end(), Thread), list.end());
}

}  // namespace

TOurThread::TOurThread() {
  std::lock_guard lock(ThreadListLock());
  ThreadList().push_back(this);
}

TOurThread::~TOurThread() {
  Unlist(this);
  // A class that forgot ShutdownThread: better a late join than std::terminate.
  if (FThread.joinable()) {
    Terminate();
    WaitFor();
  }
}

void TOurThread::Start() {
  if (!FThread.joinable() && !FFinished) FThread = std::thread([this] { Run(); });
}

// Exceptions stop here because one leaving a thread function ends the process. DoTerminate runs
// even after Execute threw, and FFinished is set after it. A low priority raises the nice value by
// its distance from tpNormal (3): tpLowest (1) adds 2.
void TOurThread::Run() {
  SetName();
  // On Linux the nice value belongs to the calling thread.
  if (FPriority < tpNormal) setpriority(PRIO_PROCESS, 0, getpriority(PRIO_PROCESS, 0) + tpNormal - FPriority);
  try {
    Execute();
  } catch (...) {
    LogError(FThreadName + ": " + CurrentExceptionText());
  }
  try {
    DoTerminate();
  } catch (...) {
  }
  FFinished = true;
}

void TOurThread::Terminate() {
  FTerminated = true;
  TerminatedSet();
}

void TOurThread::WaitFor() {
  // A thread cannot join itself, so a call from the thread's own code returns without waiting.
  // After the first join the thread is no longer joinable and later calls return at once.
  if (FThread.joinable() && FThread.get_id() != std::this_thread::get_id()) FThread.join();
}

void TOurThread::ShutdownThread() {
  // Unlisting comes first so that TerminateOurThreads, which calls into listed objects under the
  // list lock, cannot reach one that is being destroyed.
  Unlist(this);
  Terminate();
  WaitFor();
}

// Linux allows 15 characters plus the terminator and rejects a longer name instead of cutting it.
void TOurThread::SetName() { pthread_setname_np(pthread_self(), FThreadName.substr(0, 15).c_str()); }

AnsiString TOurThread::GetPriorityStr() const {
  static const char* const names[] = {"tpIdle",   "tpLowest",  "tpLower",       "tpNormal",
                                      "tpHigher", "tpHighest", "tpTimeCritical"};
  return FPriority >= tpIdle && FPriority <= tpTimeCritical ? names[FPriority] : "unknown";
}

// Does not wait for the threads. The list lock is held throughout, so a TerminatedSet override
// must not create or shut down a TOurThread.
int TerminateOurThreads() {
  std::lock_guard lock(ThreadListLock());
  int running = 0;
  for (TOurThread* t : ThreadList()) {
    t->Terminate();
    if (!t->Finished()) ++running;
  }
  return running;
}

std::vector<TOurThread*> OurThreadList() {
  std::lock_guard lock(ThreadListLock());
  return ThreadList();
}

TJobThread::TJobThread(AnsiString Name) {
  SetThreadName(std::move(Name));
  Start();
}

// Must happen here, while the queue and locks still exist and Terminate still dispatches to this
// class's TerminatedSet.
TJobThread::~TJobThread() { ShutdownThread(); }

void TJobThread::Post(std::function<void()> Job) {
  bool ended;
  {
    std::lock_guard lock(FLock);
    FJobs.push_back(std::move(Job));
    ++FPosted;
    // Read under the same lock as the push: either Execute still finds the job before it ends, or
    // this call sees FEnded and runs the job itself.
    ended = FEnded;
  }
  FChanged.notify_all();
  if (ended) RunPosted();
}

void TJobThread::Drain() {
  std::unique_lock lock(FLock);
  // A snapshot, so later posts do not prolong the wait: with 5 posted and 3 done it waits for
  // FDone to reach 5. Do not call Drain from a job, which is counted only after it returns.
  const std::uint64_t posted = FPosted;
  FChanged.wait(lock, [&] { return FDone >= posted || FEnded; });
  if (FDone >= posted) return;
  lock.unlock();
  RunPosted();
}

void TJobThread::Execute() {
  for (;;) {
    {
      std::unique_lock lock(FLock);
      FChanged.wait(lock, [&] { return !FJobs.empty() || GetIsTerminated(); });
      if (FJobs.empty()) {
        FEnded = true;
        break;
      }
    }
    RunPosted();
  }
  FChanged.notify_all();
}

void TJobThread::TerminatedSet() {
  { std::lock_guard lock(FLock); }  // a wait that has just tested the flag is in its wait now
  FChanged.notify_all();
}

void TJobThread::RunPosted() {
  std::lock_guard run(FRunLock);
  for (;;) {
    std::function<void()> job;
    {
      std::lock_guard lock(FLock);
      if (FJobs.empty()) return;
      job = std::move(FJobs.front());
      FJobs.pop_front();
    }
    try {
      job();
    } catch (...) {
      LogError(ThreadName() + ": " + CurrentExceptionText());
    }
    {
      std::lock_guard lock(FLock);
      // A job that threw counts as done too; otherwise Drain would wait for it forever.
      ++FDone;
    }
    FChanged.notify_all();
  }
}

namespace {

int NewEventFd() {
  const int fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (fd < 0) throw Exception("eventfd failed");
  return fd;
}

void SignalFd(int Fd) {
  const std::uint64_t one = 1;
  [[maybe_unused]] auto n = write(Fd, &one, sizeof one);
}

// One read returns the whole counter and sets it to zero, so three SetEvent calls before the read
// lead to one OnEvent. With nothing pending the non-blocking read returns at once.
void ResetFd(int Fd) {
  std::uint64_t value;
  [[maybe_unused]] auto n = read(Fd, &value, sizeof value);
}

}  // namespace

TThreadClient::TThreadClient(TThreadManager* AOwner) : FEventHandle(NewEventFd()), FOwner(AOwner) {}

TThreadClient::~TThreadClient() { close(FEventHandle); }

void TThreadClient::SetEvent() { SignalFd(FEventHandle); }

void TThreadClient::Release() { FOwner->ReleaseClient(this); }

void TThreadClient::DoEvent() {
  if (OnEvent) OnEvent(this);
}

void TThreadClient::Arm() {
  FArmed = true;
  if (!FOwner->IsCurrentThread()) FOwner->SignalControl();
}

void TThreadClient::ClearWaitDescriptor() {
  FArmed = false;
  FWaitDescriptor = -1;
  TThreadManager* owner = FOwner;
  if (owner->IsCurrentThread()) return;
  std::unique_lock lock(owner->FWaitLock);
  // The manager sets FInWait before it collects descriptors, so if it is still false here, the
  // next collection sees the client disarmed.
  if (!owner->FInWait) return;
  const std::uint64_t waiting = owner->FWaitsEnded;
  owner->SignalControl();
  // Compares the count, not FInWait, because the manager may already be in its next wait when this
  // thread wakes. If waiting is 7, any other value proves that wait number 8 is over.
  owner->FWaitEnded.wait(lock, [&] { return owner->FWaitsEnded != waiting; });
}

TThreadManager::TThreadManager(AnsiString Name) : FControlEvent(NewEventFd()) {
  SetThreadName(std::move(Name));
  EventArray[0] = FControlEvent;
  Start();
}

TThreadManager::~TThreadManager() {
  // The join comes before the deletes and the close, because the running loop uses both the
  // clients and the descriptors.
  ShutdownThread();
  for (TThreadClient* c : ClientList) delete c;
  close(FControlEvent);
}

void TThreadManager::SignalControl() { SignalFd(FControlEvent); }

void TThreadManager::TerminatedSet() { SignalControl(); }

TThreadClient* TThreadManager::NewThreadClient() {
  std::lock_guard lock(FListLock);
  // Clients that asked to leave are not counted: the rebuild that adds the new client
  // removes them first, so the wait never holds more than 16 of them.
  const auto staying =
      std::count_if(ClientList.begin(), ClientList.end(), [](TThreadClient* c) { return !c->ReleaseRequest; });
  // With 16 clients of which one is leaving, staying is 15, so a new one fits and the list holds
  // 17 until the rebuild.
  if (staying >= MaxClientCount)
    throw Exception(Format("%s.NewThreadClient: maximum of clients reached", "TThreadManager"));
  ClientList.push_back(new TThreadClient(this));
  SignalControl();
  return ClientList.back();
}

void TThreadManager::ReleaseClient(TThreadClient* Client) {
  std::unique_lock lock(FListLock);
  // Set under the lock that Serve takes to test it and to set FRunning: either Serve skips the
  // client, or the wait below sees it running.
  Client->ReleaseRequest = true;
  if (!IsCurrentThread()) FEventDone.wait(lock, [&] { return FRunning != Client; });
  // Once the lock is let go, the manager's thread may delete the client at any moment.
  SignalControl();
}

void TThreadManager::RebuildEventArray() {
  std::lock_guard lock(FListLock);
  // Runs backwards so that an erase does not shift entries still to be visited.
  for (int i = static_cast<int>(ClientList.size()) - 1; i >= 0; --i)
    if (ClientList[i]->ReleaseRequest) {
      delete ClientList[i];
      ClientList.erase(ClientList.begin() + i);
    }
  const int n = std::min<int>(static_cast<int>(ClientList.size()), MaxClientCount);
  for (int i = 0; i < n; ++i) EventArray[i + 1] = ClientList[i]->FEventHandle;
  FClientCount = n;
}

void TThreadManager::Execute() {
  RebuildEventArray();
  // Room for the control event, one event per client and one descriptor per client: 33 entries for
  // 16 clients.
  pollfd fds[2 * MaxClientCount + 1];
  TThreadClient* armed[MaxClientCount];
  while (!GetIsTerminated()) {
    const int count = FClientCount + 1;
    for (int i = 0; i < count; ++i) fds[i] = {EventArray[i], POLLIN, 0};
    {
      std::lock_guard lock(FWaitLock);
      FInWait = true;  // before the descriptors are collected
    }
    const int armedCount = CollectArmed(fds + count, armed);
    const int polled = poll(fds, count + armedCount, -1);
    WaitLeft();
    if (polled < 0) {
      if (errno == EINTR) continue;
      throw Exception("TThreadManager: WaitForMultipleObjects failed");
    }
    // The lowest signalled index, as one wait for any of several events reports it;
    // the events come before the descriptors.
    int i = 0;
    while (i < count && !(fds[i].revents & POLLIN)) ++i;
    if (i == count) {
      for (int j = 0; j < armedCount; ++j)
        if (fds[count + j].revents) {
          // Disarmed before the handler runs, so that OnEvent can arm it again. Other ready
          // descriptors stay ready and are reported by a later poll.
          armed[j]->FArmed = false;
          Serve(armed[j]);
          break;
        }
      continue;
    }
    // Reset before the handler runs, so a SetEvent during OnEvent causes another pass instead of
    // being lost.
    ResetFd(EventArray[i]);
    if (i == 0) {
      RebuildEventArray();
      continue;
    }
    TThreadClient* client;
    {
      std::lock_guard lock(FListLock);
      // Event 3 belongs to ClientList[2]. The position still holds because other threads only
      // append and entries are erased only by the rebuild on this thread; the lock guards against
      // a reallocating append.
      client = ClientList[i - 1];
    }
    Serve(client);
  }
}

void TThreadManager::WaitLeft() {
  std::lock_guard lock(FWaitLock);
  FInWait = false;
  ++FWaitsEnded;
  FWaitEnded.notify_all();
}

int TThreadManager::CollectArmed(pollfd* Fds, TThreadClient** Owners) {
  std::lock_guard lock(FListLock);
  int n = 0;
  for (int i = 0; i < FClientCount; ++i) {
    TThreadClient* c = ClientList[i];
    // Read once, since ClearWaitDescriptor may change it to -1 between the test and the use.
    const int fd = c->FWaitDescriptor;
    if (c->FArmed && fd >= 0 && !c->ReleaseRequest) {
      Fds[n] = {fd, POLLIN, 0};
      Owners[n++] = c;
    }
  }
  return n;
}

void TThreadManager::Serve(TThreadClient* Client) {
  {
    std::lock_guard lock(FListLock);
    // Released after the wait saw its event or descriptor: its owner may be freeing its
    // state.
    if (Client->ReleaseRequest) return;
    FRunning = Client;
  }
  // One client's failure must not end the service of the others.
  try {
    Client->DoEvent();
  } catch (...) {
    LogError(ThreadName() + ": " + CurrentExceptionText());
  }
  {
    std::lock_guard lock(FListLock);
    // Reached after a failed handler as well; otherwise ReleaseClient would keep waiting for this
    // client.
    FRunning = nullptr;
  }
  FEventDone.notify_all();
}

}  // namespace vt
