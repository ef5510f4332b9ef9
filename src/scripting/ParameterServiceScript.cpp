// The "ParameterService" script class; see ParameterServiceScript.h.
#include "scripting/ParameterServiceScript.h"

#include "devices/Device.h"
#include "parameters/units/UnitService.h"
#include "scripting/ScriptingLimits.h"
#include "scripting/UnitServiceScript.h"
#include "sl/SLLimits.h"

namespace vt {

// Each script call is a step of a state machine around one TServiceClient: Connect leads to
// stReady, Prepare goes through stReqWait and stCurrent to stUpdate or stModify, and Execute goes
// through stUpdWait or stModWait back to stReady. A call that waits runs at least twice: the first
// run starts the request, later runs, told apart by GetUserValue, collect its end. The client's
// callbacks join the two by setting FState to stCurrent and completing the wait kept in
// FOperation. FParameterService and FCurrentParameter are borrowed pointers, which Disconnect
// clears.
TParameterServiceScriptObject::TParameterServiceScriptObject() {
  FServiceClient.OnExecute = [this](TServiceClient*) { ServiceClientExecute(); };
  FServiceClient.OnNotify = [this](void*) { ServiceClientNotify(); };
  // The service went with its device: nothing of it is kept, the object is as before Connect.
  FServiceClient.OnProviderGone = [this](TServiceClient*) { Disconnect(); };
}

// The callbacks go first, so that nothing Disconnect sets off in the client can call back into an
// object half destroyed.
TParameterServiceScriptObject::~TParameterServiceScriptObject() {
  FServiceClient.OnExecute = nullptr;
  FServiceClient.OnNotify = nullptr;
  FServiceClient.OnProviderGone = nullptr;
  Disconnect();
}

bool TParameterServiceScriptObject::CheckState(TClientState State, TContextInterface* Ci, const char* Name) const {
  if (FState == State) return true;
  RaiseStandardException(Ci, std::string(Name) + " isn't allowed in this state");
  return false;
}

bool TParameterServiceScriptObject::CheckCurrentParameter(TContextInterface* Ci, const char* Name) const {
  if (FCurrentParameter) return true;
  RaiseStandardException(Ci, std::string("select parameter before using ") + Name);
  return false;
}

void TParameterServiceScriptObject::Connect(TContextInterface* Ci) {
  // A ready object may connect again and changes its service. In any other state but stIdle the
  // call is refused, so an open transaction or a wait is not cut off by it.
  if (FState == stReady) Disconnect();
  if (!CheckState(stIdle, Ci, "Connect")) return;
  try {
    TParameterService& service = DeviceServiceOf<TParameterService>(PopString(Ci), "ParameterService");
    // The fields change only after the lookup and the client's Connect have succeeded; if either
    // throws, the state is still stIdle.
    FServiceClient.Connect(&service.Provider());
    FParameterService = &service;
    FState = stReady;
  } catch (const std::exception& e) {
    RaiseStandardException(Ci, e.what());
  }
}

// Works from any state, since the script, Connect, the destructor and the provider's going all
// call it. In the middle of a transaction it drops to stIdle, and a later Execute or Discard is
// then refused by CheckState.
void TParameterServiceScriptObject::Disconnect() {
  if (FServiceClient.GetConnected() && FServiceClient.RequestPending()) FServiceClient.Release();
  FServiceClient.Disconnect();
  FParameterService = nullptr;
  FCurrentParameter = nullptr;
  FState = stIdle;
  Waiter().Arm();  // a wait of a call still open ends with the next run, not a callback
}

// A connection alone is not enough: a service that has stopped may never call back, and Collected
// would otherwise go on waiting for it.
bool TParameterServiceScriptObject::ServiceAlive() const {
  return FParameterService && FServiceClient.GetConnected() && FParameterService->ServiceStatus() == dsStarted;
}

// The state tells what this callback means: in stReqWait the turn has come, in stUpdWait and
// stModWait the transaction is over. In the other states it is ignored.
void TParameterServiceScriptObject::ServiceClientExecute() {
  if (FState == stReqWait) {
    FServiceClient.Wait(kNoTimeout);  // the provider holds this client until it releases the turn
    Continued(stCurrent);
  } else if (FState == stUpdWait || FState == stModWait) {
    // A transaction with nothing to send ends by continuing the client, not notifying it.
    Continued(stCurrent);
  }
}

// A notification outside an execution changes nothing, for example one that comes late, after
// Collected has given up and gone back to stReady.
void TParameterServiceScriptObject::ServiceClientNotify() {
  if (FState == stUpdWait || FState == stModWait) Continued(stCurrent);
}

void TParameterServiceScriptObject::Continued(TClientState To) {
  // The state goes before the completion, because Collected takes stCurrent, and nothing else, as
  // the sign of success.
  FState = To;
  Waiter().Complete(FOperation);
}

bool TParameterServiceScriptObject::Collected(TContextInterface* Ci, TClientState Waiting, const char* Name) {
  // Still waiting with a live service means that only the poll interval has passed, so the call
  // waits for another one. The interval is what lets a stopped service be noticed without a
  // callback.
  if (FState == Waiting && ServiceAlive()) {
    Waiter().WaitAndCollect(Ci, kParameterServicePoll);
    return false;
  }
  Waiter().Collect(Ci);
  if (FState == stCurrent) return true;
  // The service stopped or failed without ending the call: its turn is given back.
  if (FServiceClient.GetConnected() && FServiceClient.RequestPending()) FServiceClient.Release();
  // Only a state still waiting is set back. If the provider went, Disconnect has already made it
  // stIdle, and that stays.
  if (FState == Waiting) FState = FServiceClient.GetConnected() ? stReady : stIdle;
  RaiseStandardException(Ci, std::string(Name) + ": the parameter service stopped");
  return false;
}

void TParameterServiceScriptObject::Prepare(TContextInterface* Ci, TClientState Open, const char* Name) {
  switch (GetUserValue(Ci)) {
    case 0:
      if (!CheckState(stReady, Ci, Name)) return;
      // The wait is armed and the state set before the request: should the turn be granted inside
      // Request, the callback already finds stReqWait and a valid FOperation.
      FOperation = Waiter().Arm();
      FState = stReqWait;
      FServiceClient.Request();
      Waiter().WaitAndCollect(Ci, kParameterServicePoll);
      return;
    case kWaitStarted:
    case kWaitDone:
      if (!Collected(Ci, stReqWait, Name)) return;
      // The turn is there: the transaction opens in the second run.
      if (!CheckState(stCurrent, Ci, Open == stModify ? "Request" : Name)) return;
      Open == stUpdate ? FParameterService->PrepareUpdate(&FServiceClient)
                       : FParameterService->PrepareModify(&FServiceClient);
      // From here UpdateParameter (stUpdate) or SetParameterValue (stModify) is allowed. The turn
      // stays with this client until Execute, Discard or Disconnect gives it back.
      FState = Open;
      return;
  }
}

void TParameterServiceScriptObject::Execute(TContextInterface* Ci, TClientState Open, const char* Name) {
  const TClientState waiting = Open == stUpdate ? stUpdWait : stModWait;
  switch (GetUserValue(Ci)) {
    case 0:
      // The open transaction must be of the same kind: ExecuteUpdate during stModify raises the
      // error and leaves the transaction open.
      if (!CheckState(Open, Ci, Name)) return;
      FOperation = Waiter().Arm();
      // Set before the execution starts, since an empty transaction may continue the client from
      // inside the call; in the old state the callback would be ignored and the wait would not be
      // completed.
      FState = waiting;
      Open == stUpdate ? FParameterService->ExecuteUpdate(&FServiceClient)
                       : FParameterService->ExecuteModify(&FServiceClient);
      Waiter().WaitAndCollect(Ci, kParameterServicePoll);
      return;
    case kWaitStarted:
    case kWaitDone: {
      if (!Collected(Ci, waiting, Name) || !CheckState(stCurrent, Ci, Name)) return;
      // Read while the turn is still held; once it is released, another client's transaction may
      // use the service.
      const std::string failed = Open == stModify ? FailedWrites() : std::string();
      FServiceClient.RequestUpdate();
      FServiceClient.Release();
      // The object is ready again before the error is raised, so failed writes leave no
      // transaction open and no turn held.
      FState = stReady;
      // A write the drive did not take (refused, lost, or not sent since the drive runs)
      // ends the script with an error, never silently.
      if (!failed.empty()) RaiseStandardException(Ci, failed);
      return;
    }
  }
}

std::string TParameterServiceScriptObject::FailedWrites() const {
  std::string text;
  for (const TParameterFailure& failure : FParameterService->FailedParameters())
    if (failure.Parameter) text += (text.empty() ? "" : "\n") + WriteFailureText(*failure.Parameter, failure.Status);
  return text;
}

// Needs one run only, as nothing is waited for: the transaction is dropped and the turn given back
// at once.
void TParameterServiceScriptObject::Discard(TContextInterface* Ci, TClientState Open, const char* Name) {
  if (!CheckState(Open, Ci, Name)) return;
  Open == stUpdate ? FParameterService->DiscardUpdate(&FServiceClient)
                   : FParameterService->DiscardModify(&FServiceClient);
  FServiceClient.Release();
  FState = stReady;
}

void TParameterServiceScriptObject::SelectParameter(TContextInterface* Ci) {
  const auto upid = static_cast<std::int32_t>(PopLongint(Ci));
  // A UPID not found, or a service not running, also clears the earlier selection, so that no
  // later step works on the old parameter.
  FCurrentParameter = ServiceAlive() ? FParameterService->FindParameter(upid) : nullptr;
}

// The value methods each pop a UPID of their own through this, which replaces whatever
// SelectParameter chose before.
bool TParameterServiceScriptObject::Select(TContextInterface* Ci, const char* Name) {
  SelectParameter(Ci);
  return CheckCurrentParameter(Ci, Name);
}

// Asked anew at each conversion, so a changed unit system counts from the next call on.
// FParameterService must be set, which a successful Select before it ensures.
TUnitSystem TParameterServiceScriptObject::UnitSystem() const {
  const auto* units = FParameterService->Device()->Sibling<TUnitService>("UnitService");
  return units ? units->GetUnitSystem() : usMetric;
}

// Needs a running service but no transaction: there is no state check, and the value comes from
// the parameter object.
void TParameterServiceScriptObject::GetParameterValue(TContextInterface* Ci) {
  if (!Select(Ci, "GetParameterValue")) return;
  try {
    TValueRec value;
    FCurrentParameter->GetScaledValue(value, UnitSystem(), FCurrentParameter->GetDisplayModeStr());
    PushString(Ci, value.ValueStr.str());
  } catch (const std::exception& e) {
    RaiseStandardException(Ci, e.what());
  }
}

void TParameterServiceScriptObject::SetParameterValue(TContextInterface* Ci) {
  if (!CheckState(stModify, Ci, "SetParameterValue")) return;
  // The text lies above the UPID on the stack, so it must come off before Select pops the UPID.
  const AnsiString text = PopString(Ci);
  if (!Select(Ci, "SetParameterValue")) return;
  try {
    FCurrentParameter->SetScaledValue(text, UnitSystem(), FCurrentParameter->GetDisplayModeStr());
    // Comes after the conversion: a text that SetScaledValue refuses by throwing does not bring
    // the parameter into the transaction.
    FCurrentParameter->Modify(&FServiceClient);
  } catch (const std::exception& e) {
    RaiseStandardException(Ci, e.what());
  }
}

void TParameterServiceScriptObject::UpdateParameter(TContextInterface* Ci) {
  if (!CheckState(stUpdate, Ci, "UpdateParameter") || !Select(Ci, "UpdateParameter")) return;
  // Read from the drive even when the value is held already, as the parameter view does.
  FCurrentParameter->Invalidate(&FServiceClient);
  FCurrentParameter->Update(&FServiceClient);
}

void TParameterServiceScriptObject::GetIntValue(TContextInterface* Ci) {
  if (!Select(Ci, "GetParameterValue")) return;
  try {
    PushLongint(Ci, FCurrentParameter->GetIntValue());
  } catch (const std::exception& e) {
    RaiseStandardException(Ci, e.what());
  }
}

namespace {

using TCi = TContextInterface;
using TParObj = TParameterServiceScriptObject;

// The kind is a template argument, so that each instance has the plain (object, interpreter)
// signature the method table takes.
template <TParameterServiceScriptObject::TClientState Open>
void PrepareTransaction(TParObj& Self, TCi* Ci) {
  Self.Prepare(Ci, Open, Open == TParameterServiceScriptObject::stUpdate ? "PrepareUpdate" : "PrepareModify");
}
template <TParameterServiceScriptObject::TClientState Open>
void ExecuteTransaction(TParObj& Self, TCi* Ci) {
  Self.Execute(Ci, Open, Open == TParameterServiceScriptObject::stUpdate ? "ExecuteUpdate" : "ExecuteModify");
}
template <TParameterServiceScriptObject::TClientState Open>
void DiscardTransaction(TParObj& Self, TCi* Ci) {
  Self.Discard(Ci, Open, Open == TParameterServiceScriptObject::stUpdate ? "DiscardUpdate" : "DiscardModify");
}

}  // namespace

const std::vector<TParameterServiceScriptClass::TMethod>& TParameterServiceScriptClass::Methods() const {
  static const std::vector<TMethod> methods = {
      {"Connect", [](TParObj& self, TCi* ci) { self.Connect(ci); }},
      {"Disconnect", [](TParObj& self, TCi*) { self.Disconnect(); }},
      {"PrepareUpdate", PrepareTransaction<TParameterServiceScriptObject::stUpdate>},
      {"ExecuteUpdate", ExecuteTransaction<TParameterServiceScriptObject::stUpdate>},
      {"DiscardUpdate", DiscardTransaction<TParameterServiceScriptObject::stUpdate>},
      {"PrepareModify", PrepareTransaction<TParameterServiceScriptObject::stModify>},
      {"ExecuteModify", ExecuteTransaction<TParameterServiceScriptObject::stModify>},
      {"DiscardModify", DiscardTransaction<TParameterServiceScriptObject::stModify>},
      {"SelectParameter", [](TParObj& self, TCi* ci) { self.SelectParameter(ci); }},
      {"GetParameterValue", [](TParObj& self, TCi* ci) { self.GetParameterValue(ci); }},
      {"SetParameterValue", [](TParObj& self, TCi* ci) { self.SetParameterValue(ci); }},
      {"UpdateParameter", [](TParObj& self, TCi* ci) { self.UpdateParameter(ci); }},
      {"GetIntValue", [](TParObj& self, TCi* ci) { self.GetIntValue(ci); }},
      {"GetROMValue", nullptr},
  };
  return methods;
}

}  // namespace vt
