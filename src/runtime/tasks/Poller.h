// The wait of a threaded scheduler's thread: one epoll set holding an eventfd that wakes
// the thread and the descriptors (sockets) whose handlers run on that thread between task
// steps. A datagram read there reaches the task it is for without another thread's hop.
//
// Threads: Wait and the handlers run on the scheduler's thread; Wake, Close, Watch and
// Unwatch come from any thread.
#pragma once

#include <sys/epoll.h>

#include <atomic>
#include <cstdint>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace vt {

class TMxPoller {
 public:
  TMxPoller();
  ~TMxPoller();
  TMxPoller(const TMxPoller&) = delete;
  TMxPoller& operator=(const TMxPoller&) = delete;

  // Ends the thread's sleep. The eventfd is written only while the thread sleeps (or is
  // about to), so that a busy thread costs its wakers nothing.
  void Wake();
  // Every wait, present and future, returns at once.
  void Close();

  // On the thread: waits until woken, closed or a watched descriptor is readable, and
  // runs the handlers of the readable ones. Block false only looks. A blocking wait
  // sleeps only when StillIdle holds once the sleep is announced: a waker that came
  // just before then is seen there, one that comes later writes the eventfd. With Spin
  // it first looks for a while (MxSpinBeforeSleepNs) without sleeping.
  void Wait(bool Block, bool Spin, const std::function<bool()>& StillIdle);

  // OnReadable runs on the thread while Fd is readable (level-triggered: a handler that
  // leaves data is called again after the next steps). With Once, it runs once for each
  // arming: the watch starts armed, and its call leaves the descriptor alone until Rearm.
  void Watch(int Fd, std::function<void()> OnReadable, bool Once = false);
  // Any thread: a descriptor watched Once is waited on again; nothing for one not watched.
  void Rearm(int Fd);
  // In a handler: the tick (MyGetTickCount) after which its descriptor became readable.
  // A wait that slept ended as it did, so that is when; a thread that was busy in between
  // knows only that it was not yet readable at its look before.
  std::int64_t ReadySince() const { return FReadySince; }
  // From another thread it returns once a handler of Fd that runs has ended; from then
  // on none is called, so that the descriptor may be closed.
  void Unwatch(int Fd);

 private:
  struct TWatch {
    int Fd;
    std::function<void()> OnReadable;
  };
  void Dispatch(int Fd);
  bool OnThread() const { return FThread.load() == std::this_thread::get_id(); }

  const int FEpoll;
  const int FEvent;
  std::atomic<bool> FSleeping{false};
  std::atomic<bool> FClosed{false};
  std::atomic<std::thread::id> FThread{};  // the thread that waits
  std::mutex FLock;                         // FWatches, FRunning
  std::condition_variable FRunEnded;
  std::vector<std::shared_ptr<TWatch>> FWatches;
  int FRunning = -1;  // the descriptor whose handler runs
  // On the thread: when its last look ended, and what ReadySince tells.
  std::int64_t FLastLook = 0;
  std::int64_t FReadySince = 0;
};

}  // namespace vt
