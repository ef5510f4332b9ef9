#include "runtime/tasks/Poller.h"

#include <gtest/gtest.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <thread>

#include "RuntimeTestUtil.h"
#include "TestUtil.h"
#include "runtime/tasks/Tasks.h"
#include "runtime/tasks/TickTimer.h"

using namespace vt;

namespace {

// An eventfd that the test makes readable and a handler drains.
struct TReadable {
  TReadable() : Fd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
  ~TReadable() { close(Fd); }
  void Signal() const {
    const std::uint64_t one = 1;
    [[maybe_unused]] auto n = write(Fd, &one, sizeof one);
  }
  void Drain() const {
    std::uint64_t value;
    [[maybe_unused]] auto n = read(Fd, &value, sizeof value);
  }
  const int Fd;
};

using Poller = RuntimeTest;

// A task that is always ready does not keep a datagram waiting: the scheduler's thread
// looks at its descriptors between steps, and the handler runs there.
TEST_F(Poller, DescriptorsAreServedOnTheThreadBetweenBusySteps) {
  TMxScheduler threaded("Busy");
  TReadable readable;
  std::atomic<int> served{0};
  std::atomic<bool> onItsThread{false};
  TMxTask busy(&threaded, "Busy");
  busy.OnExecute = [](TMxTask*) {};  // never waits
  TStopOnExit stop{threaded};
  threaded.WatchDescriptor(readable.Fd, [&] {
    readable.Drain();
    onItsThread = threaded.TaskThread()->IsCurrentThread();
    ++served;
  });
  busy.Start();
  for (int round = 1; round <= 3; ++round) {
    readable.Signal();
    ASSERT_TRUE(WaitUntil([&] { return served == round; })) << round;
  }
  EXPECT_TRUE(onItsThread);
  threaded.UnwatchDescriptor(readable.Fd);
}

// Each wake ends one sleep: the next wait sleeps again until the next wake, so that an
// idle thread that has been woken once does not go on looking; after Close no wait
// sleeps.
TEST_F(Poller, AWakeEndsOneSleepAndCloseEndsThemAll) {
  TMxPoller poller;
  std::atomic<int> waits{0};
  std::atomic<bool> closing{false};
  std::thread waiter([&] {
    while (!closing) {
      poller.Wait(true, false, [] { return true; });
      ++waits;
    }
    for (int i = 0; i < 3; ++i) poller.Wait(true, false, [] { return true; });
    ++waits;
  });
  for (int round = 1; round <= 3; ++round) {
    // Woken only once it sleeps: a wake meant for a thread that is awake writes nothing.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    poller.Wake();
    ASSERT_TRUE(WaitUntil([&] { return waits >= round; })) << round;
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(waits, round) << "a wait after the wake did not sleep";
  }
  closing = true;
  poller.Close();
  EXPECT_TRUE(WaitUntil([&] { return waits == 5; }));
  waiter.join();
}

TEST_F(Poller, AfterUnwatchNoHandlerRunsAndAFailingOneEndsNothing) {
  TMxScheduler threaded("Watch");
  TStopOnExit stop{threaded};
  // Unwatch from another thread returns only after the handler in progress.
  TReadable slow;
  std::atomic<bool> inside{false}, letGo{false}, finished{false}, unwatched{false};
  threaded.WatchDescriptor(slow.Fd, [&] {
    inside = true;
    while (!letGo) std::this_thread::yield();
    finished = true;
  });
  slow.Signal();
  ASSERT_TRUE(WaitUntil([&] { return inside.load(); }));
  std::thread unwatcher([&] {
    threaded.UnwatchDescriptor(slow.Fd);
    unwatched = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(unwatched);
  letGo = true;
  unwatcher.join();
  EXPECT_TRUE(finished);

  // The slow one stays readable but is no longer served; a failing handler is logged
  // and the thread goes on serving the others.
  TReadable failing, other;
  std::atomic<int> failures{0}, served{0};
  threaded.WatchDescriptor(failing.Fd, [&] {
    failing.Drain();
    ++failures;
    throw std::runtime_error("socket failed");
  });
  threaded.WatchDescriptor(other.Fd, [&] {
    other.Drain();
    ++served;
  });
  inside = false;
  failing.Signal();
  ASSERT_TRUE(WaitUntil([&] { return failures == 1; }));
  other.Signal();
  ASSERT_TRUE(WaitUntil([&] { return served == 1; }));
  EXPECT_FALSE(inside);
  EXPECT_TRUE(Logged("TMxPoller: socket failed"));
  threaded.UnwatchDescriptor(failing.Fd);
  threaded.UnwatchDescriptor(other.Fd);
}

// A descriptor watched once is left alone after its call, however long it stays
// readable, until it is armed again. The handler learns since when it was readable: from
// a sleep, its wake; after a busy step, no later than the look before that step.
TEST_F(Poller, AOnceWatchRunsOncePerArmingAndTellsSinceWhenItWasReadable) {
  TMxScheduler threaded("Once");
  TReadable readable;  // never drained
  std::atomic<int> served{0};
  std::atomic<std::int64_t> readySince{0};
  TStopOnExit stop{threaded};
  threaded.WatchDescriptor(
      readable.Fd,
      [&] {
        readySince = threaded.DescriptorReadySince();
        ++served;
      },
      true);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));  // the thread sleeps
  const std::int64_t signalled = MyGetTickCount();
  readable.Signal();
  ASSERT_TRUE(WaitUntil([&] { return served == 1; }));
  EXPECT_GE(readySince, signalled);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(served, 1);

  std::atomic<std::int64_t> stepBegan{0};
  std::atomic<bool> rearmed{false};
  TMxTask busy(&threaded, "Busy");
  busy.OnExecute = [&](TMxTask* t) {
    stepBegan = MyGetTickCount();
    WaitUntil([&] { return rearmed.load(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    t->Terminate();
  };
  busy.Start();
  ASSERT_TRUE(WaitUntil([&] { return stepBegan != 0; }));
  threaded.RearmDescriptor(readable.Fd);
  rearmed = true;
  ASSERT_TRUE(WaitUntil([&] { return served == 2; }));
  EXPECT_LE(readySince, stepBegan);
  threaded.UnwatchDescriptor(readable.Fd);
}

TEST_F(Poller, OnlyAThreadedSchedulerWatches) {
  TMxScheduler stepped;
  TReadable readable;
  EXPECT_THROW_MSG(stepped.WatchDescriptor(readable.Fd, [] {}),
                   "TMxScheduler.WatchDescriptor: the scheduler has no thread of its own");
}

}  // namespace
