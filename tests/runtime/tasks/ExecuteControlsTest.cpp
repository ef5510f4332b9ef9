/*
 * Tests an execute control, an execute stack and a task queue by stepping the scheduler by hand,
 * so that each expectation falls at a known point between steps. Handlers append to a trace or
 * raise a counter, and the test compares it after a number of steps. The stack test runs no
 * scheduler steps: it sets the context states itself.
 */
#include "runtime/tasks/ExecuteControls.h"

#include <gtest/gtest.h>

#include <string>

#include "RuntimeTestUtil.h"
#include "TestUtil.h"
#include "runtime/tasks/TaskQueue.h"

using namespace vt;

class ExecuteControl : public RuntimeTest {};

TEST_F(ExecuteControl, RunsNothingUntilItsCreatorContinues) {
  int owner = 0, stranger = 0;
  // Built with an owner, the control starts out waiting for that object: five steps call no idle
  // handler, and only a Continue with the same pointer ends the wait.
  TExecuteControl ctrl(&owner);
  int idle = 0;
  ctrl.SetOnIdle([&](TExecuteControl*) { ++idle; });
  Steps(5);
  EXPECT_EQ(idle, 0);
  EXPECT_THROW_MSG(ctrl.Continue(&stranger), "TExecuteControl.Continue: waiting object missmatch");
  ctrl.Continue(&owner);
  ASSERT_TRUE(StepUntil([&] { return idle >= 3; }));  // idle and waiting for nothing: every turn
  EXPECT_THROW_MSG(ctrl.Continue(&owner), "TExecuteControl.Continue: not in wait state");
}

TEST_F(ExecuteControl, AnOperationRunsStepByStepUntilStatusZero) {
  TExecuteControl ctrl;
  std::string trace;
  const void* caller = &trace;
  // Each call moves the status on by one: 0 sets 1, 1 sets 2, and 2 sets 0, which ends the
  // operation, hence the trace "012".
  ctrl.OnExecute = [&](TExecuteControl* c) {
    trace += std::to_string(c->Status());
    switch (c->Status()) {
      case 0:
        c->SetStatus(1);
        // The refused null reference must leave the control not waiting, or the valid Wait below
        // would throw.
        EXPECT_THROW_MSG(c->Wait(nullptr), "TExecuteControl.Wait: need a valid object reference");
        c->Wait(caller);  // the next step only after Continue
        EXPECT_THROW_MSG(c->Wait(caller), "TExecuteControl.Wait: already in wait state");
        break;
      case 1:
        c->SetStatus(2);
        break;
      default:
        c->SetStatus(0);
    }
  };
  ctrl.Execute(nullptr);
  // The first Execute takes the control out of idle at once, before any step has called the
  // handler.
  EXPECT_THROW_MSG(ctrl.Execute(nullptr), "TExecuteControl.Execute: not in idle state");
  ASSERT_TRUE(StepUntil([&] { return trace == "0"; }));
  Steps(5);
  EXPECT_EQ(trace, "0");
  ctrl.Continue(caller);
  ASSERT_TRUE(StepUntil([&] { return ctrl.WorkState() == wsIdle; }));
  EXPECT_EQ(trace, "012");
  // Idle without an idle handler: the control's task sleeps until the next Execute.
  Steps(3);
  EXPECT_EQ(MxScheduler()->TaskCount(), 0);
}

TEST_F(ExecuteControl, AnIdleHandlerAssignedWhileIdleIsCalledEveryTurn) {
  TExecuteControl ctrl;
  Steps(3);
  ASSERT_EQ(MxScheduler()->TaskCount(), 0);  // idle without a handler: asleep
  int idle = 0;
  // No task is ready at this point, so assigning the handler must itself wake the control.
  ctrl.SetOnIdle([&](TExecuteControl*) { ++idle; });
  ASSERT_TRUE(StepUntil([&] { return idle >= 3; }));
}

TEST(ExecuteStack, ContextsNestAndCheckTheirState) {
  TExecuteStack stack;
  int first = 1, second = 2, child = 3;
  stack.Execute(nullptr, &first);
  stack.Execute(nullptr, &second);  // queued behind the current one
  TExecuteContext* current = stack.CurrentContext();
  ASSERT_NE(current, nullptr);
  EXPECT_EQ(current->Data(), &first);
  // The current context is not counted in the queue, only the second one is.
  EXPECT_EQ(stack.QueueCount(), 1);
  EXPECT_TRUE(stack.WorkSignal().Ready());

  EXPECT_THROW_MSG(current->Terminate(), "internal error");  // not active
  // Nothing runs the stack here, so the test marks the context active by hand; only then can it
  // take a child, which buries it.
  current->SetStatus(esActive);
  current->Execute(nullptr, &child);
  EXPECT_EQ(current->Status(), esBuried);
  TExecuteContext* inner = stack.CurrentContext();
  EXPECT_EQ(inner->Data(), &child);
  EXPECT_EQ(stack.StackDepth(), 2);

  inner->SetStatus(esActive);
  EXPECT_THROW_MSG(inner->Wait(1000), "timeout not yet supported");
  // Set again so that the next Wait starts from esActive, whatever state the refused one left.
  inner->SetStatus(esActive);
  inner->Wait(EcNoTimeout);
  EXPECT_EQ(inner->Status(), esWaiting);
  EXPECT_NE(inner->WaitHandle(), 0);
  EXPECT_FALSE(stack.WorkSignal().Ready());
  EXPECT_THROW_MSG(ExecuteManager().DestroyExecuteContext(inner), "internal error");
  // Destroying the stack frees every context, whatever its state.
}

TEST_F(ExecuteControl, TaskQueueRunsOneItemPerStepInOrder) {
  TTaskQueue queue;
  std::string trace;
  int sender = 0;
  queue.AddTask([&](void* s) { trace += s == &sender ? "a" : "?"; }, &sender);
  queue.AddTask([&](void*) { throw std::runtime_error("start-up item failed"); }, nullptr);
  queue.AddTask([&](void*) { trace += "c"; }, nullptr);
  queue.AddTask([&](void*) { throw 42; }, nullptr);  // no std::exception
  queue.AddTask([&](void*) { trace += "e"; }, nullptr);
  EXPECT_EQ(queue.Count(), 5);
  Steps(1);
  EXPECT_EQ(trace, "a");
  Steps(1);
  EXPECT_EQ(trace, "a");  // the failing item is dropped, not retried
  Steps(1);
  EXPECT_EQ(trace, "ac");
  // Two items are left, the thrown int and "e"; the queue's task must also go to sleep once the
  // queue is empty.
  ASSERT_TRUE(StepUntil([&] { return queue.Count() == 0 && MxScheduler()->TaskCount() == 0; }));
  EXPECT_EQ(trace, "ace");
  EXPECT_EQ(LogLines(), (std::vector<std::string>{"***INFO: start-up item failed - TaskQueue",
                                                  "***INFO: unknown exception - TaskQueue"}));
}
