// The wait of a threaded scheduler's thread; see Poller.h.
#include "runtime/tasks/Poller.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "platform/Exceptions.h"
#include "runtime/RuntimeLimits.h"
#include "runtime/diagnostics/DebugLog.h"
#include "runtime/tasks/SpinWait.h"
#include "runtime/tasks/TickTimer.h"

namespace vt {

namespace {

int Checked(int Result, const char* What) {
  if (Result < 0) throw Exception(AnsiString(What) + ": " + std::strerror(errno));
  return Result;
}

void AddToSet(int Epoll, int Fd, std::uint32_t Events = EPOLLIN) {
  epoll_event e{};
  e.events = Events;
  e.data.fd = Fd;
  Checked(epoll_ctl(Epoll, EPOLL_CTL_ADD, Fd, &e), "epoll_ctl");
}

}  // namespace

TMxPoller::TMxPoller()
    : FEpoll(Checked(epoll_create1(EPOLL_CLOEXEC), "epoll_create1")),
      FEvent(Checked(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK), "eventfd")) {
  // Edge-triggered: each write is one event, and the woken thread need not read the
  // count back (a syscall less per wake); the count cannot reach its limit.
  AddToSet(FEpoll, FEvent, EPOLLIN | EPOLLET);
}

TMxPoller::~TMxPoller() {
  close(FEvent);
  close(FEpoll);
}

void TMxPoller::Wake() {
  if (!FSleeping.exchange(false)) return;
  const std::uint64_t one = 1;
  [[maybe_unused]] auto n = write(FEvent, &one, sizeof one);
}

void TMxPoller::Close() {
  FClosed = true;
  FSleeping = true;  // so that this wake writes whatever the thread is doing
  Wake();
}

void TMxPoller::Wait(bool Block, bool Spin, const std::function<bool()>& StillIdle) {
  if (FClosed) return;
  FThread = std::this_thread::get_id();
  epoll_event events[MxPollerEventsPerWait];
  int n = 0;
  // The waker of a spinning thread need not write the eventfd: the spin sees the task.
  const auto look = [&] { return (n = epoll_wait(FEpoll, events, MxPollerEventsPerWait, 0)) != 0 || !StillIdle(); };
  if (Block && Spin && SpinUntil(MxSpinBeforeSleepNs, look)) Block = false;
  if (Block) {
    FSleeping = true;
    if (!StillIdle()) {
      FSleeping = false;
      Block = false;
    }
  }
  const auto before = std::chrono::steady_clock::now();
  const bool looks = Block || n == 0;
  if (looks) n = epoll_wait(FEpoll, events, MxPollerEventsPerWait, Block ? -1 : 0);
  FSleeping = false;
  const auto after = std::chrono::steady_clock::now();
  const std::int64_t now = MyGetTickCount();
  // A wait that returns at once may have found a descriptor readable since the last look.
  FReadySince = looks && Block && after - before >= MxSleptWait ? now : FLastLook;
  FLastLook = now;
  if (n < 0) {
    if (errno != EINTR) LogError(AnsiString("TMxPoller: epoll_wait: ") + std::strerror(errno));
    return;
  }
  for (int i = 0; i < n; ++i)
    if (events[i].data.fd != FEvent) Dispatch(events[i].data.fd);
}

void TMxPoller::Watch(int Fd, std::function<void()> OnReadable, bool Once) {
  std::lock_guard lock(FLock);
  FWatches.push_back(std::make_shared<TWatch>(TWatch{Fd, std::move(OnReadable)}));
  try {
    AddToSet(FEpoll, Fd, Once ? EPOLLIN | EPOLLONESHOT : EPOLLIN);
  } catch (...) {
    FWatches.pop_back();
    throw;
  }
}

void TMxPoller::Rearm(int Fd) {
  epoll_event e{};
  e.events = EPOLLIN | EPOLLONESHOT;
  e.data.fd = Fd;
  epoll_ctl(FEpoll, EPOLL_CTL_MOD, Fd, &e);
}

void TMxPoller::Unwatch(int Fd) {
  std::unique_lock lock(FLock);
  const auto it = std::find_if(FWatches.begin(), FWatches.end(), [&](const auto& w) { return w->Fd == Fd; });
  if (it == FWatches.end()) return;
  FWatches.erase(it);
  epoll_ctl(FEpoll, EPOLL_CTL_DEL, Fd, nullptr);
  if (!OnThread()) FRunEnded.wait(lock, [&] { return FRunning != Fd; });
}

// The watch is looked up again: it may have gone between the wait and now.
void TMxPoller::Dispatch(int Fd) {
  std::shared_ptr<TWatch> watch;
  {
    std::lock_guard lock(FLock);
    const auto it = std::find_if(FWatches.begin(), FWatches.end(), [&](const auto& w) { return w->Fd == Fd; });
    if (it == FWatches.end()) return;
    watch = *it;
    FRunning = Fd;
  }
  // One descriptor's failure must not end the thread's service of the others.
  try {
    watch->OnReadable();
  } catch (...) {
    LogError("TMxPoller: " + CurrentExceptionText());
  }
  {
    std::lock_guard lock(FLock);
    FRunning = -1;
  }
  FRunEnded.notify_all();
}

}  // namespace vt
