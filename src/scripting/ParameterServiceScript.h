// The script class "ParameterService": a script reads and writes a device's parameters
// as the parameter view does. It becomes a client of the parameter service's provider,
// waits for its turn, opens a read or write transaction, adds parameters by UPID,
// executes the transaction and waits until the drive has answered. Values are display
// texts in the device's current unit system, or raw integers. When the service goes with
// its device, the object is let go as by Disconnect.
#pragma once

#include "parameters/service/ParameterService.h"
#include "parameters/values/Parameter.h"
#include "runtime/tasks/Services.h"
#include "scripting/ScriptObject.h"

namespace vt {

class TParameterServiceScriptObject : public TScriptObject {
 public:
  // The client's state; its own, apart from the other clients' states.
  enum TClientState : std::uint8_t { stIdle, stReady, stReqWait, stCurrent, stUpdate, stUpdWait, stModify, stModWait };

  TParameterServiceScriptObject();
  // The provider's turn goes back before the client goes.
  ~TParameterServiceScriptObject() override;

  // Name + " isn't allowed in this state" as a standard error unless the state is State.
  bool CheckState(TClientState State, TContextInterface* Ci, const char* Name) const;
  // "select parameter before using " + Name as a standard error without a current parameter.
  bool CheckCurrentParameter(TContextInterface* Ci, const char* Name) const;

  void Connect(TContextInterface* Ci);
  void Disconnect();
  // The two-phase calls: the turn and then a transaction of kind Open (stUpdate or
  // stModify); the execution of the open one and then the turn given back.
  void Prepare(TContextInterface* Ci, TClientState Open, const char* Name);
  void Execute(TContextInterface* Ci, TClientState Open, const char* Name);
  void Discard(TContextInterface* Ci, TClientState Open, const char* Name);
  // Pops the UPID and makes its parameter the current one, none when the service has
  // none or there is no service.
  void SelectParameter(TContextInterface* Ci);
  // The same; false, after the standard error naming Name, when there is none.
  bool Select(TContextInterface* Ci, const char* Name);
  void GetParameterValue(TContextInterface* Ci);
  void SetParameterValue(TContextInterface* Ci);
  void UpdateParameter(TContextInterface* Ci);
  void GetIntValue(TContextInterface* Ci);

 private:
  void ServiceClientExecute();
  void ServiceClientNotify();
  // A callback continues the wait of the state From.
  void Continued(TClientState From);
  // The service is connected and running: a wait for it can still end.
  bool ServiceAlive() const;
  // The writes of the last ExecuteModify the drive did not take, one a line; empty when
  // it took them all.
  std::string FailedWrites() const;
  // The second run of a two-phase call: true once the callback continued it; false when
  // it waits again, or when the service went (a standard error naming Name then).
  bool Collected(TContextInterface* Ci, TClientState Waiting, const char* Name);
  TUnitSystem UnitSystem() const;

  TParameterService* FParameterService = nullptr;
  TServiceClient FServiceClient;
  TParameter* FCurrentParameter = nullptr;
  TClientState FState = stIdle;
  std::uint64_t FOperation = 0;
};

class TParameterServiceScriptClass : public TNativeScriptClass<TParameterServiceScriptObject> {
 protected:
  const std::vector<TMethod>& Methods() const override;
};

}  // namespace vt
