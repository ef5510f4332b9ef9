/*
 * Checks the cooperative task scheduler in two ways. A table of small scripted scenarios is played
 * on a scheduler stepped by hand, where each task step and release appends to a string that is
 * compared with the expected trace. Separate tests then cover what a trace cannot show: error
 * texts, time-outs ended by the timer thread, schedulers with a thread of their own, and the task
 * lock. The stress tests count completed waits or messages, so a lost wake-up shows up as a count
 * that never reaches its goal.
 */
#include "runtime/tasks/Tasks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "RuntimeTestUtil.h"
#include "TestUtil.h"
#include "runtime/messages/Messages.h"

using namespace vt;

namespace {

// A task of a private, manually stepped scheduler that appends its name to a trace at
// every step and then does whatever its scenario asks.
struct TProbe {
  // The handlers capture this and the trace by reference, so a probe must stay where it was built
  // and the trace must outlive it. The task is started here, before the scenario sets Step. That
  // works because nothing runs until the scheduler is stepped, and Step is looked up anew on each
  // run.
  TProbe(TMxScheduler& S, std::string& Trace, char Name, int Priority = MxNormalPriority)
      : Task(&S, std::string(1, Name)) {
    Task.SetPriority(Priority);
    Task.OnExecute = [this, &Trace, Name](TMxTask*) {
      Trace += Name;
      if (Step) Step(Task);
    };
    // Runs on a release from a wait, not on a wait granted at once, so a parenthesised entry in a
    // trace marks a task that was really suspended.
    Task.OnResume = [this, &Trace](TMxTask* t) {
      if (TraceResume) Trace += "(" + std::string(InfoName(t->ExecuteInfo())) + ")";
    };
    Task.Start();
  }
  static const char* InfoName(TMxExecuteInfo I) {
    // Indexed directly by the enum value, so the texts must keep the order of TMxExecuteInfo,
    // counted from 0.
    static const char* const names[] = {"success", "timeout", "unavailable", "reset", "abort"};
    return names[I];
  }
  TMxTask Task;
  std::function<void(TMxTask&)> Step;
  bool TraceResume = false;
};

// One Execute runs at most one task step. With no task ready it adds nothing, so some scenarios
// take a step more than their trace shows, to prove that nobody else was released.
void Run(TMxScheduler& S, int Steps) {
  for (int i = 0; i < Steps; ++i) S.Execute();
}

// The probes are locals of Play, so whatever their destruction appends is part of Expected too.
// Signals and queues are declared before the probes and therefore outlive the tasks that wait on
// them.
struct TScenario {
  const char* Name;
  std::function<void(TMxScheduler&, std::string&)> Play;
  const char* Expected;
};

// Stepped by hand, so every case is deterministic.
const TScenario Scenarios[] = {
    {"strict priority: a priority-0 task that never waits starves the others",
     [](TMxScheduler& s, std::string& t) {
       // The low task is created and started first, so plain start order would give L the first
       // step. Only the priority explains a trace without it.
       TProbe low(s, t, 'L', MxLowPriority), high(s, t, 'H', MxHighestPriority);
       Run(s, 4);
     },
     "HHHH"},
    {"round robin within a ring",
     [](TMxScheduler& s, std::string& t) {
       TProbe a(s, t, 'A'), b(s, t, 'B'), c(s, t, 'C');
       Run(s, 7);
     },
     "ABCABCA"},
    {"a wait on a ready signal is granted and the task goes to the ring's tail",
     [](TMxScheduler& s, std::string& t) {
       TMxSignal sig;
       sig.SetReady(true);
       TProbe a(s, t, 'A'), b(s, t, 'B'), c(s, t, 'C');
       a.Step = [&](TMxTask& task) {
         // WaitFor returns at once with its result already in ExecuteInfo. The task stays runnable
         // but goes behind B and C, hence A, B, C and not A, A.
         task.WaitFor(&sig, MxNoTimeout);
         t += TProbe::InfoName(task.ExecuteInfo());
       };
       Run(s, 6);
     },
     "AsuccessBCAsuccessBC"},
    {"a wait of -1 on a signal that is not ready leaves the task ready with eiUnavailable",
     [](TMxScheduler& s, std::string& t) {
       TMxSignal sig;
       TProbe a(s, t, 'A');
       a.Step = [&](TMxTask& task) {
         task.WaitFor(&sig, MxNoSuspend);
         t += TProbe::InfoName(task.ExecuteInfo());
       };
       Run(s, 2);
     },
     "AunavailableAunavailable"},
    {"one SetReady releases every waiting task, the oldest first",
     [](TMxScheduler& s, std::string& t) {
       TMxSignal sig;
       TProbe a(s, t, 'A'), b(s, t, 'B'), c(s, t, 'C');
       a.TraceResume = b.TraceResume = true;
       // The signal stays ready after C's step, so the second waits of A and B are granted at
       // once. That is why no further (success) follows the final AB.
       a.Step = b.Step = [&](TMxTask& task) { task.WaitFor(&sig, MxNoTimeout); };
       c.Step = [&](TMxTask& task) {
         sig.SetReady(true);
         task.Terminate();
       };
       Run(s, 5);
     },
     "ABC(success)(success)AB"},
    {"clearing a signal releases nobody",
     [](TMxScheduler& s, std::string& t) {
       TMxSignal sig;
       TProbe a(s, t, 'A'), b(s, t, 'B');
       a.Step = [&](TMxTask& task) { task.WaitFor(&sig, MxNoTimeout); };
       b.Step = [&](TMxTask&) { sig.SetReady(false); };
       // Had the clearing released A, the third step would go to A and the trace would not end in
       // BB.
       Run(s, 3);
     },
     "ABB"},
    {"a put message releases only the oldest task waiting on the queue",
     [](TMxScheduler& s, std::string& t) {
       TMxQueue queue;
       TProbe a(s, t, 'A'), b(s, t, 'B'), c(s, t, 'C');
       a.Step = b.Step = [&](TMxTask& task) {
         // On the first run the queue is empty, GetMessage gives null and the task just waits.
         // After a release the message is taken and freed before the next wait.
         if (TMxMessage* m = queue.GetMessage()) {
           t += "got";
           TMxMessage::Free(m);
         }
         task.WaitFor(&queue, MxNoTimeout);
       };
       c.Step = [&](TMxTask& task) {
         queue.PutMessage(TMxMessage::Create());
         task.Terminate();
       };
       // Four steps give A, B, C and Agot. The fifth finds no ready task; had the message released
       // B as well, a B would follow.
       Run(s, 5);
     },
     "ABCAgot"},
    {"Kill releases a waiting task with eiAbort and ends it",
     [](TMxScheduler& s, std::string& t) {
       TMxSignal sig;
       TProbe a(s, t, 'A'), b(s, t, 'B');
       a.TraceResume = true;
       a.Step = [&](TMxTask& task) { task.WaitFor(&sig, MxNoTimeout); };
       b.Step = [&](TMxTask&) {
         // Kill takes effect within the call: the resume hook writes (abort) and the state is
         // already tsTerminated when the next line reads it. The check keeps B's later steps from
         // killing A again.
         if (a.Task.State() == tsSuspended) a.Task.Kill();
         t += a.Task.State() == tsTerminated ? "T" : "?";
       };
       Run(s, 4);
     },
     "AB(abort)TBTBT"},
    {"Reset releases every waiting task with eiReset; destroying a waiting task cancels its wait",
     [](TMxScheduler& s, std::string& t) {
       TMxSignal sig;
       TProbe a(s, t, 'A'), b(s, t, 'B');
       a.TraceResume = true;
       a.Step = [&](TMxTask& task) { task.WaitFor(&sig, MxNoTimeout); };
       b.Step = [&](TMxTask& task) {
         sig.Reset();
         task.Terminate();
       };
       // In the third step A waits again on the signal, which is not ready. Leaving the scenario
       // then destroys A during that wait, which adds the closing (abort).
       Run(s, 3);
     },
     "AB(reset)A(abort)"},
    {"Terminate of a waiting task ends it without a release",
     [](TMxScheduler& s, std::string& t) {
       TMxSignal sig;
       TProbe a(s, t, 'A'), b(s, t, 'B');
       a.TraceResume = true;
       a.Step = [&](TMxTask& task) { task.WaitFor(&sig, MxNoTimeout); };
       b.Step = [&](TMxTask& task) {
         // Unlike Kill, this runs no resume hook, so no (abort) appears. A count of 0 shows that
         // the task has also left the signal's list.
         a.Task.Terminate();
         sig.SetReady(true);
         t += std::to_string(sig.TaskCount());
         task.Terminate();
       };
       Run(s, 3);
     },
     "AB0"},
    {"a semaphore belongs to one task; its release passes it to the oldest waiter",
     [](TMxScheduler& s, std::string& t) {
       TMxSemaphore sem;
       TProbe a(s, t, 'A'), b(s, t, 'B'), c(s, t, 'C');
       int round = 0;
       a.Step = [&](TMxTask& task) {
         // The first step takes the free semaphore without suspending, so A stays ready and can
         // release it in its second step, after B and C have queued up.
         if (round++ == 0) {
           task.WaitFor(&sem, MxNoTimeout);
           t += sem.IsOwner(&task) ? "owner" : "?";
         } else {
           sem.Release(&task);
           task.Terminate();
         }
       };
       b.Step = c.Step = [&](TMxTask& task) {
         if (sem.IsOwner(&task)) {
           t += "owner";
           // B ends without releasing the semaphore, so C goes on waiting and the sixth step adds
           // nothing.
           task.Terminate();
         } else {
           task.WaitFor(&sem, MxNoTimeout);
         }
       };
       Run(s, 6);
     },
     "AownerBCABowner"},
    {"a task whose step raises is killed; the others carry on",
     [](TMxScheduler& s, std::string& t) {
       TProbe a(s, t, 'A'), b(s, t, 'B');
       a.Step = [](TMxTask&) { throw std::runtime_error("boom"); };
       Run(s, 4);
     },
     "ABBB"},
    {"a new priority takes effect at the next insertion",
     [](TMxScheduler& s, std::string& t) {
       TMxSignal sig;
       TProbe a(s, t, 'A'), b(s, t, 'B');
       a.Step = [&](TMxTask& task) { task.WaitFor(&sig, MxNoTimeout); };
       b.Step = [&](TMxTask&) {
         if (a.Task.State() != tsSuspended) return;
         // Allowed because A is suspended; a task that is already ready refuses a new priority.
         // The release by SetReady then inserts A into the highest ring, so steps three to five
         // are all A's.
         a.Task.SetPriority(MxHighestPriority);
         a.Step = nullptr;
         sig.SetReady(true);
       };
       Run(s, 5);
     },
     "ABAAA"},
};

}  // namespace

class Tasks : public RuntimeTest {};

TEST_F(Tasks, SchedulerCases) {
  for (const auto& sc : Scenarios) {
    TMxScheduler s;
    std::string trace;
    sc.Play(s, trace);
    EXPECT_EQ(trace, sc.Expected) << sc.Name;
  }
}

// An owner destroyed by its task's own step: the task ends now and is freed after the
// step (AddressSanitizer sees a use after free otherwise); one not stepping goes at once.
TEST_F(Tasks, ATaskFreedFromItsOwnStep) {
  TMxScheduler s;
  // Tells when it is freed.
  struct TProbeTask : TMxTask {
    TProbeTask(TMxScheduler* S, bool& AFreed) : TMxTask(S, "Probe"), Freed(AFreed) {}
    ~TProbeTask() override { Freed = true; }
    bool& Freed;
  };
  struct TOwner {
    std::unique_ptr<TMxTask> Task;
  };
  bool ownerTaskFreed = false;
  // Starts as true so that the later check for false also proves that the step got as far as its
  // last line.
  bool freedInStep = true;
  auto owner = std::make_unique<TOwner>();
  owner->Task = std::make_unique<TProbeTask>(&s, ownerTaskFreed);
  int steps = 0;
  owner->Task->OnExecute = [&](TMxTask*) {
    ++steps;
    // The running lambda belongs to the task being freed, and the lines below still read its
    // captures. The task must therefore outlive this call until the step has returned.
    MxFreeTask(std::move(owner->Task));
    owner.reset();
    freedInStep = ownerTaskFreed;
  };
  owner->Task->Start();
  TMxTask other(&s, "Other");
  other.OnExecute = [&](TMxTask*) { ++steps; };
  other.Start();
  for (int i = 0; i < 3; ++i) s.Execute();
  EXPECT_EQ(steps, 3);  // once the owner, then the other task alone
  EXPECT_FALSE(freedInStep);
  EXPECT_TRUE(ownerTaskFreed);
  EXPECT_EQ(s.TaskCount(), 1);
  bool idleFreed = false;
  auto idle = std::make_unique<TProbeTask>(&s, idleFreed);
  idle->Start();
  MxFreeTask(std::move(idle));
  EXPECT_TRUE(idleFreed);
  EXPECT_EQ(s.TaskCount(), 1);
  other.Kill();
}

TEST_F(Tasks, AFailingStepLeavesOneInfoLine) {
  TMxScheduler s;
  TMxTask task(&s, "Crasher");
  task.OnExecute = [](TMxTask*) { throw std::runtime_error("boom"); };
  task.Start();
  s.Execute();
  EXPECT_EQ(task.State(), tsTerminated);
  // Comparing with a one-element list rules out a second line as well. The text is the exception's
  // message followed by the task's name.
  EXPECT_EQ(LogLines(), std::vector<std::string>{"***INFO: boom - Crasher"});
}

TEST_F(Tasks, MisuseTexts) {
  TMxScheduler s;
  TMxTask task(&s, "Probe");
  TMxSignal sig;
  EXPECT_THROW_MSG(task.Terminate(), "Task Terminate Error: Actual State = Created");
  EXPECT_THROW_MSG(task.SetPriority(5), "Invalid Priority Value");
  EXPECT_THROW_MSG(task.SetPriority(-1), "Invalid Priority Value");
  EXPECT_THROW_MSG(task.Sleep(10), "Task Sleep Error");
  EXPECT_THROW_MSG(task.WaitFor(&sig, 10), "Task Suspend Error! Actual State = Created Probe");
  task.Start();
  EXPECT_THROW_MSG(task.Start(), "Can not start task");
  // The value 1 is not the problem here: the task is ready, and the error text differs from the
  // one for a bad value.
  EXPECT_THROW_MSG(task.SetPriority(1), "Task Set Priority Error");
  task.Terminate();
  EXPECT_THROW_MSG(task.Terminate(), "Task Terminate Error: Actual State = Terminated");
  task.Start();  // a terminated task starts again
  EXPECT_TRUE(task.IsReady());

  TMxSemaphore sem;
  EXPECT_THROW_MSG(sem.Release(&task), "Semaphore Release Error");
  // Of the misuses above only Sleep and Release also write a log line; the others just throw.
  EXPECT_EQ(LogLines(), (std::vector<std::string>{"***INFO: Task Sleep Error", "***INFO: Semaphore Release Error"}));

  MxFreeMainScheduler();
  EXPECT_THROW_MSG(TMxTask("Main"), "Main Scheduler not created!");
  // Put back after the check, since other tests here take the main scheduler from MxScheduler().
  MxCreateMainScheduler();
}

TEST_F(Tasks, TimeOutsComeFromTheTimerThread) {
  TMxScheduler s;
  TMxSignal never;
  TMxTask zero(&s, "Zero"), unlimited(&s, "Forever");
  // A limit of 0 still suspends the task and lets the timer end the wait, whereas MxNoSuspend
  // returns at once with eiUnavailable.
  zero.OnExecute = [&](TMxTask* t) { t->WaitFor(&never, 0); };
  unlimited.OnExecute = [&](TMxTask* t) { t->WaitFor(&never, MxNoTimeout); };
  zero.Start();
  unlimited.Start();
  // Two steps put both tasks into their waits. The scheduler is not stepped again, so the released
  // task stays ready and its result can be examined.
  s.Execute();
  s.Execute();
  // A time-out of 0 expires at the timer thread's next pass; the unlimited wait stays.
  ASSERT_TRUE(WaitUntil([&] { return zero.IsReady(); }));
  EXPECT_EQ(zero.ExecuteInfo(), eiTimeout);
  EXPECT_EQ(unlimited.State(), tsSuspended);
  // Only the unlimited waiter is left: a time-out also takes the task off the signal's list.
  EXPECT_EQ(never.TaskCount(), 1);
}

TEST_F(Tasks, SleepWakesWithSuccessAndTimeoutHookRuns) {
  TMxScheduler s;
  TMxSignal never;
  std::atomic<int> timeouts{0};
  TMxTask sleeper(&s, "Sleeper"), waiter(&s, "Waiter");
  sleeper.OnExecute = [](TMxTask* t) { t->Sleep(5); };
  // A negative limit such as -5 counts as already past and ends with eiTimeout, as 0 does; -1 is
  // the special value that does not suspend.
  waiter.OnExecute = [&](TMxTask* t) { t->WaitFor(&never, -5); };
  waiter.OnTimeout = [&](TMxTask*) { ++timeouts; };
  sleeper.Start();
  waiter.Start();
  s.Execute();
  s.Execute();
  ASSERT_TRUE(WaitUntil([&] { return sleeper.IsReady() && waiter.IsReady(); }));
  EXPECT_EQ(sleeper.ExecuteInfo(), eiSuccess);
  EXPECT_EQ(waiter.ExecuteInfo(), eiTimeout);
  // Relies on the hook having run by the time the task is seen as ready.
  EXPECT_EQ(timeouts, 1);
}

TEST_F(Tasks, ThreadedSchedulerRunsItsTasksOnItsOwnThread) {
  TMxScheduler threaded("TalkScheduler");
  std::atomic<int> steps{0};
  std::thread::id stepThread;
  TMxTask task(&threaded, "Worker");
  task.OnExecute = [&](TMxTask* t) {
    // A plain variable is enough: it is written before the atomic counter goes up, and read only
    // after the counter has shown 3, the last step.
    stepThread = std::this_thread::get_id();
    if (++steps == 3) t->Terminate();
  };
  task.Start();
  ASSERT_TRUE(WaitUntil([&] { return steps == 3; }));
  EXPECT_NE(stepThread, std::this_thread::get_id());
  EXPECT_EQ(threaded.TaskThread()->GetPriorityStr(), "tpLower");
}

TEST_F(Tasks, ReleasesFromTheTimerThreadAreNeverLost) {
  // 100,000 wait time-outs and sleeps, all ended by the timer thread, on a threaded
  // scheduler and on the main scheduler at once; a lost wake-up leaves a task asleep.
  constexpr int PerTask = 25000;
  TMxScheduler threaded("Stress");
  TMxSignal never;
  std::atomic<int> done{0};
  std::vector<std::unique_ptr<TMxTask>> tasks;
  // Declared after the tasks, so it is destroyed before them, also when the assertion below
  // returns early.
  TStopOnExit stop{threaded};
  for (int i = 0; i < 4; ++i) {
    // Tasks 0 and 1 go to the threaded scheduler, 2 and 3 to the main one. As even numbers sleep
    // and odd ones wait, each scheduler gets one of both kinds.
    TMxScheduler* s = i < 2 ? &threaded : MxScheduler();
    auto task = std::make_unique<TMxTask>(s, "Stress");
    // The counter n lives in the lambda and survives from step to step. The first step has no
    // earlier wait to check; step 25,001 finds 25,000 waits done and ends the task.
    task->OnExecute = [&never, &done, sleeps = i % 2 == 0, n = 0](TMxTask* t) mutable {
      if (n > 0 && t->ExecuteInfo() != (sleeps ? eiSuccess : eiTimeout)) return;  // leaves the test hanging
      if (++n > PerTask) {
        ++done;
        t->Terminate();
      } else if (sleeps) {
        t->Sleep(0);
      } else {
        t->WaitFor(&never, 0);
      }
    };
    tasks.push_back(std::move(task));
  }
  for (auto& t : tasks) t->Start();
  // The main scheduler's tasks need this thread to step them, so merely waiting would not finish.
  ASSERT_TRUE(StepUntil([&] { return done == 4; }));
}

TEST_F(Tasks, ReleasesFromWorkerThreadsAreNeverLost) {
  // Four threads put 25,000 messages each into queues of a main and a threaded task.
  constexpr int PerThread = 25000;
  TMxScheduler threaded("Stress");
  TMxQueue mainQueue, threadQueue;
  std::atomic<int> received{0};
  auto consume = [&](TMxQueue& q) {
    return [&](TMxTask* t) {
      // Empties the queue before waiting. A message put between the last empty read and the wait
      // must still wake the task, or the total would stay short.
      while (TMxMessage* m = q.GetMessage()) {
        TMxMessage::Free(m);
        ++received;
      }
      t->WaitFor(&q, MxNoTimeout);
    };
  };
  TMxTask mainTask(MxScheduler(), "Main"), threadTask(&threaded, "Thread");
  TStopOnExit stop{threaded};
  mainTask.OnExecute = consume(mainQueue);
  threadTask.OnExecute = consume(threadQueue);
  mainTask.Start();
  threadTask.Start();
  std::vector<std::thread> workers;
  for (int w = 0; w < 4; ++w)
    workers.emplace_back([&, w] {
      // Odd workers feed the main queue and even ones the threaded queue, 50,000 messages each.
      for (int i = 0; i < PerThread; ++i) (w % 2 ? mainQueue : threadQueue).PutMessage(TMxMessage::Create());
    });
  // The result is kept and the workers joined first, because the assertion may leave the function
  // and a thread must not be destroyed unjoined.
  const bool all = StepUntil([&] { return received == 4 * PerThread; });
  for (auto& w : workers) w.join();
  ASSERT_TRUE(all) << received;
  EXPECT_EQ(mainQueue.MessageCount() + threadQueue.MessageCount(), 0);
}

TEST_F(Tasks, ATimeOutRacingAReleaseNeverEndsALaterWait) {
  // Each round: a 1 ms wait that a worker's pulse or the timer ends, then an unlimited
  // wait that only the other worker's pulse may end. An expiry of the first wait that
  // arrives late must not end the second one with eiTimeout.
  constexpr int Rounds = 100000;
  TMxScheduler threaded("Race");
  TMxSignal first, second;
  std::atomic<int> rounds{0};
  std::atomic<bool> wrong{false};
  TMxTask task(&threaded, "Race");
  task.OnExecute = [&, phase = 0](TMxTask* t) mutable {
    // Only the second wait is judged: the first may rightly end by pulse or by time-out.
    if (phase == 2 && t->ExecuteInfo() != eiSuccess) wrong = true;
    if (phase == 2 && ++rounds == Rounds) return t->Terminate();
    // Runs 0, 1, 2, 1, 2 and so on, so a round is two waits and is counted in the step after the
    // second.
    phase = phase == 1 ? 2 : 1;
    t->WaitFor(phase == 1 ? &first : &second, phase == 1 ? 1 : MxNoTimeout);
  };
  TStopOnExit stop{threaded};
  std::atomic<bool> end{false};
  auto pulse = [&](TMxSignal& s) {
    return std::thread([&] {
      while (!end) {
        // Setting and clearing in quick succession releases whoever waits at that moment, yet
        // leaves the signal clear often enough for waits to suspend.
        s.SetReady(true);
        s.SetReady(false);
      }
    });
  };
  std::thread w1 = pulse(first), w2 = pulse(second);
  task.Start();
  // Stops early on a wrong result, so a failure need not use up the 120 seconds.
  const bool finished = WaitUntil([&] { return rounds == Rounds || wrong; }, std::chrono::seconds(120));
  end = true;
  w1.join();
  w2.join();
  EXPECT_TRUE(finished);
  EXPECT_FALSE(wrong);
  EXPECT_TRUE(LogLines().empty());  // no "Task Timeout Error", no "Release Task Error"
}

// The wake of a scheduler's thread comes once the waker has let the task lock go, so
// that the woken thread does not find it taken; inside nested holds, after the outermost.
TEST_F(Tasks, WakesComeOnceTheTaskLockIsLetGo) {
  TMxScheduler s;
  std::atomic<bool> woken{false}, lockFree{false};
  // Kept outside the handler because the future of std::async blocks in its destructor until the
  // thread ends. As a local it would hang if the lock were still held by the waker.
  std::future<void> other;
  s.SetOnWake([&] {
    woken = true;
    // Tried from another thread because the task lock can be taken again by its holder, so success
    // on this thread would prove nothing.
    other = std::async(std::launch::async, [] { std::lock_guard lock(MxTaskLock()); });
    lockFree = other.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
  });
  TMxTask task(&s, "Woken");
  {
    std::lock_guard outer(MxTaskLock());
    {
      std::lock_guard inner(MxTaskLock());
      task.Start();
    }
    EXPECT_FALSE(woken);
  }
  EXPECT_TRUE(woken);
  EXPECT_TRUE(lockFree);
  // Replaced, the former handler is not called any more.
  s.SetOnWake({});
  woken = false;
  // Ending and restarting the task makes it ready once more, which would have called the old
  // handler.
  task.Terminate();
  task.Start();
  EXPECT_FALSE(woken);
  task.Terminate();
}

// Threads that wait for the task lock spin, then sleep: a long hold puts every waiter to
// sleep, and each gets the lock in turn once it is let go; short holds from many threads
// never let two in at once.
TEST_F(Tasks, TheTaskLockLetsOneThreadInAndWakesThoseThatSleptForIt) {
  constexpr int Threads = 4, Rounds = 20000;
  long counter = 0;  // guarded by the task lock alone
  std::atomic<int> started{0};
  std::vector<std::thread> threads;
  {
    // Holding the lock while the threads start makes each of them block at its first round. The
    // block must end before the joins below, or they would wait forever.
    std::lock_guard held(MxTaskLock());
    for (int t = 0; t < Threads; ++t)
      threads.emplace_back([&] {
        ++started;
        for (int i = 0; i < Rounds; ++i) {
          std::lock_guard lock(MxTaskLock());
          ++counter;
          // Happens at rounds 0, 5,000, 10,000 and 15,000, with the lock held, so the others run
          // into long holds in mid-run too.
          if (i % 5000 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));  // a long hold now and then
        }
      });
    ASSERT_TRUE(WaitUntil([&] { return started == Threads; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // long past their spin: asleep
  }
  for (std::thread& t : threads) t.join();
  // Two threads inside at once could lose an increment, leaving the total below 4 * 20,000 =
  // 80,000.
  EXPECT_EQ(counter, long{Threads} * Rounds);
}
