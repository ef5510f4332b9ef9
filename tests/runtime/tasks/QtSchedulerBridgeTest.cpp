#include "runtime/tasks/QtSchedulerBridge.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "RuntimeTestUtil.h"
#include "platform/Dialogs.h"
#include "runtime/forms/GuardedApplication.h"
#include "runtime/RuntimeLimits.h"
#include "runtime/objects/ProcessGlobal.h"

using namespace vt;

namespace {

// Counts every event delivered to the bridge: each is one step or one wasted wake.
class TEventCounter : public QObject {
 public:
  bool eventFilter(QObject*, QEvent*) override {
    ++Count;
    return false;
  }
  int Count = 0;
};

// Ends a local event loop when the test is done, or fails it after a generous limit
// (closing a modal dialog that may still be open).
class TLoop {
 public:
  TLoop() {
    QTimer::singleShot(std::chrono::seconds(60), &FLoop, [this] {
      if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
      FLoop.exit(1);
    });
  }
  bool Run() { return FLoop.exec() == 0; }
  void Done() { FLoop.exit(0); }

 private:
  QEventLoop FLoop;
};

TEST(Delay, ServesEventsWhileWaiting) {
  TestApp();
  bool fired = false;
  QTimer::singleShot(10, [&] { fired = true; });
  const auto start = std::chrono::steady_clock::now();
  Delay(60);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(60));
  EXPECT_TRUE(fired);
}

}  // namespace

class QtBridge : public RuntimeTest {
 protected:
  void SetUp() override {
    TestApp();
    RuntimeTest::SetUp();
    Bridge = std::make_unique<TMxQtBridge>(MxScheduler());
    Bridge->installEventFilter(&Counter);
  }
  void TearDown() override {
    Bridge.reset();
    RuntimeTest::TearDown();
  }

  std::unique_ptr<TMxQtBridge> Bridge;
  TEventCounter Counter;
};

TEST_F(QtBridge, TasksStepWhileAWindowIsOpenAndItsEventsStillCome) {
  QWidget window;
  window.setObjectName("CommanderWindow");
  window.show();
  TLoop loop;
  bool timerFired = false;
  QTimer::singleShot(0, [&] { timerFired = true; });
  int steps = 0;
  TMxTask busy("Busy");  // never waits
  busy.OnExecute = [&](TMxTask*) {
    if (++steps >= 100 && timerFired) loop.Done();
  };
  busy.Start();
  ASSERT_TRUE(loop.Run());
  EXPECT_TRUE(window.isVisible());
  EXPECT_GE(steps, 100);
}

// Steps ready one after another run back to back in one event, at most a bounded run of
// them, and an event posted meanwhile comes after that run at the latest.
TEST_F(QtBridge, ReadyStepsRunTogetherUpToTheBoundAndAPostedEventStillComes) {
  TLoop loop;
  QObject receiver;
  int steps = 0, eventAtStep = -1, run = 0, longestRun = 0, postedAt = -1, deliveredAt = -1;
  TMxTask busy("Busy");  // never waits
  busy.OnExecute = [&](TMxTask* t) {
    if (Counter.Count != eventAtStep) {  // the first step of an event's run
      eventAtStep = Counter.Count;
      run = 0;
    }
    longestRun = std::max(longestRun, ++run);
    if (++steps == 20) {
      postedAt = steps;
      QTimer::singleShot(0, &receiver, [&] { deliveredAt = steps; });
    }
    if (steps < 400) return;
    t->Sleep(MxNoTimeout);
    loop.Done();
  };
  busy.Start();
  ASSERT_TRUE(loop.Run());
  // Runs of steps, not one event per step; a machine that stalls cuts some runs short.
  EXPECT_LT(Counter.Count, steps / 2);
  EXPECT_LE(longestRun, MxStepsPerEvent);
  ASSERT_GE(deliveredAt, postedAt);  // after the step that posted it, at the end of its run at the latest
  EXPECT_LE(deliveredAt - postedAt, MxStepsPerEvent);
}

// A task that a step makes ready, as a service's request wakes the service, runs in the
// same pass: an event for it would wake the idle loop once more. A stalled machine can end a
// pass at its time budget before the taker's step, so a few hand-overs are tried: with an
// event for every wake, none is taken over in the pass that handed over.
TEST_F(QtBridge, ATaskThatAStepMakesReadyRunsWithoutAnotherEvent) {
  const auto eventsBetween = [this] {
    TLoop loop;
    TMxSignal handed;
    int eventsAtHandOver = -1, eventsAtTakeOver = -1;
    TMxTask taker("Taker"), giver("Giver");
    taker.OnExecute = [&](TMxTask* t) {
      if (eventsAtHandOver < 0) return t->WaitFor(&handed, MxNoTimeout);
      eventsAtTakeOver = Counter.Count;
      t->Terminate();
      loop.Done();
    };
    giver.OnExecute = [&](TMxTask* t) {
      // Both wait now, so the hand-over is the wake of an idle scheduler.
      t->Sleep(MxNoTimeout);
      eventsAtHandOver = Counter.Count;
      handed.SetReady(true);
    };
    taker.Start();
    giver.Start();
    EXPECT_TRUE(loop.Run());
    return eventsAtTakeOver - eventsAtHandOver;
  };
  int fewest = eventsBetween();
  for (int round = 1; round < 5 && fewest > 0; ++round) fewest = std::min(fewest, eventsBetween());
  EXPECT_EQ(fewest, 0);
}

// The idle checks wait for the last step of a run of steps that follow each other, but
// not for steps that never end.
TEST_F(QtBridge, IdleChecksRunOnceAfterStepsThatFollowEachOther) {
  QObject owner;
  int checks = 0;
  ConnectIdleCheck(&owner, [&] { ++checks; });
  {
    TLoop loop;
    QTimer::singleShot(0, [&] { loop.Done(); });
    ASSERT_TRUE(loop.Run());
  }
  TLoop loop;
  int steps = 0, checksInRun = -1;
  TMxTask run("Run");  // 50 steps in a row, then a sleep
  run.OnExecute = [&](TMxTask* t) {
    if (steps++ == 0) checks = 0;
    if (steps < 50) return;
    checksInRun = checks;
    t->Sleep(MxNoTimeout);
    QTimer::singleShot(100, [&] { loop.Done(); });
  };
  run.Start();
  ASSERT_TRUE(loop.Run());
  // One pass each when every step opens the checks; a machine that stalls in the run
  // may pass the limit once or twice.
  EXPECT_LE(checksInRun, 3);
  EXPECT_GE(checks, checksInRun + 1);  // and after the run, at once

  TLoop busyLoop;
  checks = 0;
  TMxTask busy("Busy");  // never waits
  busy.OnExecute = [&](TMxTask* t) {
    if (checks < 3) return;
    t->Sleep(MxNoTimeout);
    busyLoop.Done();
  };
  busy.Start();
  ASSERT_TRUE(busyLoop.Run());
}

TEST_F(QtBridge, AnIdleLoopSleepsUntilItsTimeOutWakesIt) {
  TLoop loop;
  int eventsAtSleep = -1, eventsAtWake = -1;
  TMxTask sleeper("Sleeper");
  sleeper.OnExecute = [&](TMxTask* t) {
    if (eventsAtSleep < 0) {
      eventsAtSleep = Counter.Count;
      t->Sleep(200);
    } else {
      eventsAtWake = Counter.Count;
      t->Terminate();
      loop.Done();
    }
  };
  sleeper.Start();
  ASSERT_TRUE(loop.Run());
  // No task ready for 200 ms: no event at all; the GUI thread that fires the time-out
  // runs the step it makes ready at once.
  EXPECT_EQ(eventsAtWake - eventsAtSleep, 0);
}

// The GUI thread fires its own tasks' time-outs while a bridge lives, so that a task that
// sleeps wakes only that thread; without a bridge the timer thread fires them again.
TEST_F(QtBridge, TheGuiThreadFiresItsTasksTimeOutsWhileABridgeLives) {
  const auto resumedOn = [this](bool Bridged) {
    std::thread::id firing;
    bool done = false;
    TMxTask sleeper("Sleeper");
    sleeper.OnResume = [&](TMxTask*) { firing = std::this_thread::get_id(); };
    sleeper.OnExecute = [&](TMxTask* t) {
      if (firing == std::thread::id()) return t->Sleep(20);
      t->Terminate();
      done = true;
    };
    if (!Bridged) Bridge.reset();
    sleeper.Start();
    if (Bridged) {
      TLoop loop;
      QTimer poll;
      QObject::connect(&poll, &QTimer::timeout, [&] {
        if (done) loop.Done();
      });
      poll.start(5);
      EXPECT_TRUE(loop.Run());
    } else {
      EXPECT_TRUE(StepUntil([&] { return done; }));
    }
    return firing;
  };
  EXPECT_EQ(resumedOn(true), std::this_thread::get_id());
  const std::thread::id unbridged = resumedOn(false);
  EXPECT_NE(unbridged, std::thread::id());
  EXPECT_NE(unbridged, std::this_thread::get_id());
}

TEST_F(QtBridge, ADialogOpenedByAWindowEventLetsTasksRun) {
  TLoop loop;
  QDialog* dialog = nullptr;
  int steps = 0;
  TMxTask closer("DialogCloser");
  closer.OnExecute = [&](TMxTask*) {
    // Some dialogs are closed by a service's task.
    if (dialog && ++steps == 50) dialog->accept();
  };
  QTimer::singleShot(0, [&] {
    QDialog d;
    d.setObjectName("LoginDialog");
    dialog = &d;
    closer.Start();
    const int result = d.exec();
    dialog = nullptr;
    EXPECT_EQ(result, QDialog::Accepted);
    loop.Done();
  });
  ASSERT_TRUE(loop.Run());
  // The dialog's loop ends after the run of steps that closed it.
  EXPECT_GE(steps, 50);
  EXPECT_LT(steps, 50 + MxStepsPerEvent);
}

TEST_F(QtBridge, ADialogShownInsideAStepStopsTheOtherTasksUntilItCloses) {
  TLoop loop;
  int other = 0, atOpen = -1, atClose = -1, eventsAtOpen = -1, eventsAtClose = -1;
  TMxTask showing("Showing"), counting("Counting");
  showing.OnExecute = [&](TMxTask* t) {
    QDialog d;
    // Closed after 20 turns of its event loop, ample chance for a stray step.
    std::function<void(int)> later = [&](int n) {
      if (n == 0) return d.accept();
      QTimer::singleShot(0, &d, [&, n] { later(n - 1); });
    };
    later(20);
    atOpen = other;
    eventsAtOpen = Counter.Count;
    d.exec();
    atClose = other;
    eventsAtClose = Counter.Count;
    t->Terminate();
  };
  counting.OnExecute = [&](TMxTask*) {
    if (++other >= atClose + 10 && atClose >= 0) loop.Done();
  };
  showing.Start();
  counting.Start();
  ASSERT_TRUE(loop.Run());
  EXPECT_EQ(atOpen, atClose);
  // The guard holds: the bridge posted nothing while the dialog was open.
  EXPECT_EQ(eventsAtClose, eventsAtOpen);
  EXPECT_GE(other, atClose + 10);
}

// A box that only tells (a message, a dialog with OK alone) holds no step: it shows once
// the step has ended, in the order shown, and the other tasks run while it is open. A
// question is still answered inside its step.
TEST_F(QtBridge, ABoxThatOnlyTellsShowsAfterItsStepWhileTheOtherTasksRun) {
  TLoop loop;
  std::vector<std::string> shown;
  bool inStep = false;
  int other = 0;
  const auto box = [&](const std::u16string& Text) {
    // In the order opened: a second box may open while the first is open.
    const std::size_t at = shown.size();
    shown.push_back(std::string(Text.begin(), Text.end()) + (inStep ? " inside" : " after"));
    // Open until the other task has run 10 times; a box inside a step waits for nothing.
    const int atOpen = other;
    const QDeadlineTimer deadline(std::chrono::seconds(5));
    while (!inStep && other < atOpen + 10 && !deadline.hasExpired())
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    shown[at] += other >= atOpen + 10 ? ", tasks ran" : ", tasks held";
  };
  SetShowMessageHandler(box);
  SetMessageDlgHandler([&](const std::u16string& Text, TMsgDlgType, TMsgDlgButtons) {
    box(Text);
    return mrYes;
  });
  const auto closed = [&](std::size_t At) { return shown[At].find(',') != std::string::npos; };
  TMxTask telling("Telling"), counting("Counting");
  bool told = false;
  telling.OnExecute = [&](TMxTask* t) {
    inStep = true;
    if (!std::exchange(told, true)) {
      ShowMessage(u"told");
      EXPECT_EQ(MessageDlg(u"error", mtError, MsgDlgButton(mbOK)), mrOk);
    } else if (shown.size() == 2 && closed(0) && closed(1)) {
      EXPECT_EQ(MessageDlg(u"asked", mtConfirmation, MsgDlgButton(mbYes) | MsgDlgButton(mbNo)), mrYes);
      t->Terminate();
    }
    inStep = false;
  };
  counting.OnExecute = [&](TMxTask*) {
    if (++other > 40 && shown.size() == 3) loop.Done();
  };
  telling.Start();
  counting.Start();
  ASSERT_TRUE(loop.Run());
  SetShowMessageHandler({});
  SetMessageDlgHandler({});
  EXPECT_EQ(shown,
            (std::vector<std::string>{"told after, tasks ran", "error after, tasks ran", "asked inside, tasks held"}));
}

TEST_F(QtBridge, AnExitRequestFromAnyThreadQuitsTheApplication) {
  std::thread requester([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    MxRequestExit();
  });
  QTimer failsafe;
  failsafe.setSingleShot(true);
  QObject::connect(&failsafe, &QTimer::timeout, [] { QCoreApplication::exit(1); });
  failsafe.start(std::chrono::seconds(60));
  const int result = QCoreApplication::exec();
  requester.join();
  EXPECT_EQ(result, 0);
}
