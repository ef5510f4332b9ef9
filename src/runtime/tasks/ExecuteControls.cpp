// Execute controls and execute stacks; see ExecuteControls.h.
#include "runtime/tasks/ExecuteControls.h"

#include <algorithm>

#include "platform/Exceptions.h"
#include "platform/Format.h"

namespace vt {

// ---- Execute control ----

TExecuteControl::TExecuteControl(const void* AWaitingObject)
    : WorkTask(std::make_unique<TMxTask>("ExecuteControl")), FWaitingObject(AWaitingObject) {
  // The handler and the signal are set before Start, because Work uses both from its first turn.
  // The captured this is why the control must stay at its address.
  WorkTask->OnExecute = [this](TMxTask*) { Work(); };
  WorkSignal.SetReady(!AWaitingObject);
  WorkTask->Start();
}

// The task goes first, while the signal it waits for and the handlers it calls still exist.
TExecuteControl::~TExecuteControl() { WorkTask.reset(); }

void TExecuteControl::Work() {
  if (FWaitingObject) {
    // Waiting for an object (the creator at the first turn): nothing runs until Continue.
    WorkSignal.SetReady(false);
  } else if (FWorkState == wsIdle) {
    if (FOnIdle) FOnIdle(this);
    // Without an idle handler there is nothing to do until Execute or SetOnIdle: the
    // task sleeps instead of being called at every turn.
    if (FWaitingObject || !FOnIdle) WorkSignal.SetReady(false);
  } else {
    // A handler that sees 0 and sets 1, then sees 1 and sets 0, runs for two turns, after which
    // the control is idle. Without a handler Status stays 0 from Execute and the operation ends
    // after one turn.
    if (OnExecute) OnExecute(this);
    // Wait only records the object; the signal is lowered here, once the step has returned.
    if (FWaitingObject) WorkSignal.SetReady(false);
    if (FStatus == 0) FWorkState = wsIdle;
  }
  // Each turn ends with this wait, so the signal alone decides whether another turn follows.
  WorkTask->WaitFor(&WorkSignal, MxNoTimeout);
}

void TExecuteControl::SetOnIdle(TExecuteEvent Value) {
  FOnIdle = std::move(Value);
  // A busy or waiting control is not woken: it finds the new handler when it next has an idle
  // turn.
  if (FOnIdle && FWorkState == wsIdle && !FWaitingObject) WorkSignal.SetReady(true);
}

void TExecuteControl::Execute(const void* Sender) {
  if (FWorkState != wsIdle) throw Exception(Format("%s.Execute: not in idle state", ClassName()));
  // Continue raises for a Sender that is not the awaited object, and it does so before the state
  // changes, so the control stays idle and waiting.
  if (FWaitingObject) Continue(Sender);
  FWorkState = wsExec;
  FStatus = 0;
  WorkSignal.SetReady(true);
}

void TExecuteControl::Wait(const void* Sender) {
  if (FWaitingObject) throw Exception(Format("%s.Wait: already in wait state", ClassName()));
  // Null is refused because a null FWaitingObject means that the control is not waiting.
  if (!Sender) throw Exception(Format("%s.Wait: need a valid object reference", ClassName()));
  FWaitingObject = Sender;
}

void TExecuteControl::Continue(const void* Sender) {
  if (!FWaitingObject) throw Exception(Format("%s.Continue: not in wait state", ClassName()));
  if (Sender != FWaitingObject) throw Exception(Format("%s.Continue: waiting object missmatch", ClassName()));
  // Cleared before the signal is raised; otherwise the woken turn would take the waiting branch
  // and sleep again.
  FWaitingObject = nullptr;
  WorkSignal.SetReady(true);
}

void TExecuteControl::LogMessage(const AnsiString& Msg) {
  if (OnMessage) OnMessage(Msg);
}

// ---- Execute stack ----

namespace {

void InternalError() { throw Exception("internal error"); }

}  // namespace

TExecuteContext::TExecuteContext(TExecuteStack* AOwner, TExecEvent AExecuteEvent, void* AData)
    : FOwner(AOwner), FData(AData), FExecuteEvent(std::move(AExecuteEvent)) {}

void TExecuteContext::Check(bool Condition) const {
  if (!Condition) InternalError();
}

void TExecuteContext::Wait(std::int64_t Timeout) {
  // A context is created as esReady, so SetStatus must have made it esActive before it can wait,
  // start a child or terminate.
  Check(FStatus == esActive);
  FStatus = esWaiting;
  ExecuteManager().AddWaitingContext(this);
  FOwner->ContextWait(this, Timeout);
}

void TExecuteContext::Execute(TExecEvent ExecuteEvent, void* ExecuteData) {
  Check(FStatus == esActive);
  FStatus = esBuried;
  FOwner->ContextExecute(this, std::move(ExecuteEvent), ExecuteData);
}

void TExecuteContext::Terminate() {
  Check(FStatus == esActive);
  FStatus = esTerminated;
  FOwner->ContextTerminate(this);
}

TExecuteStack::~TExecuteStack() {
  // Unlike DestroyExecuteContext this frees contexts in any state: a destructor cannot
  // refuse.
  for (TExecuteContext* c : Queue) {
    // The manager must drop its pointer before the delete, or its waiting list would keep a
    // dangling one.
    ExecuteManager().Forget(c);
    delete c;
  }
  for (auto it = Stack.rbegin(); it != Stack.rend(); ++it) {
    ExecuteManager().Forget(*it);
    delete *it;
  }
}

TExecuteContext* TExecuteStack::CreateContext(TExecEvent ExecuteEvent, void* ExecuteData) {
  return ExecuteManager().CreateExecuteContext(this, std::move(ExecuteEvent), ExecuteData);
}

void TExecuteStack::Execute(TExecEvent ExecuteEvent, void* ExecuteData) {
  TExecuteContext* context = CreateContext(std::move(ExecuteEvent), ExecuteData);
  // The context goes into either Queue or Stack, not both, so the destructor deletes it once.
  if (FCurrentContext) {
    Queue.push_back(context);
    return;
  }
  Stack.push_back(context);
  FCurrentContext = context;
  FWorkSignal.SetReady(true);
}

void TExecuteStack::CheckCurrent(TExecuteContext* Context) const {
  if (Context != FCurrentContext) InternalError();
}

void TExecuteStack::ContextWait(TExecuteContext* Context, std::int64_t Timeout) {
  CheckCurrent(Context);
  if (Timeout != EcNoTimeout) throw Exception("timeout not yet supported");
  FWorkSignal.SetReady(false);
}

void TExecuteStack::ContextExecute(TExecuteContext* Context, TExecEvent ExecuteEvent, void* ExecuteData) {
  CheckCurrent(Context);
  TExecuteContext* child = CreateContext(std::move(ExecuteEvent), ExecuteData);
  // The child lies above its buried parent, so the depth goes from 1 to 2. The work signal is left
  // as it is.
  Stack.push_back(child);
  FCurrentContext = child;
}

void TExecuteStack::ContextTerminate(TExecuteContext* Context) { CheckCurrent(Context); }

TExecuteContext* TExecuteManager::CreateExecuteContext(TExecuteStack* Owner, TExecEvent ExecuteEvent,
                                                       void* ExecuteData) {
  return new TExecuteContext(Owner, std::move(ExecuteEvent), ExecuteData);
}

void TExecuteManager::DestroyExecuteContext(TExecuteContext* Context) {
  // A nonzero handle means that the manager has listed the context, and deleting it would leave a
  // dangling entry.
  if (Context->FStatus != esTerminated || Context->FWaitHandle != 0) InternalError();
  delete Context;
}

void TExecuteManager::AddWaitingContext(TExecuteContext* Context) {
  // Counting up first makes 1 the first handle, which keeps 0 for a context that has never waited.
  Context->FWaitHandle = ++FWaitHandleCounter;
  FWaitingContexts.push_back(Context);
}

void TExecuteManager::Forget(TExecuteContext* Context) {
  // Does nothing for a context that is not listed, so the stack's destructor can call it without
  // checking.
  FWaitingContexts.erase(std::remove(FWaitingContexts.begin(), FWaitingContexts.end(), Context),
                         FWaitingContexts.end());
}

TExecuteManager& ExecuteManager() {
  // Created at the first call and shared by all stacks, so wait handles are numbered across them.
  static TExecuteManager manager;
  return manager;
}

}  // namespace vt
