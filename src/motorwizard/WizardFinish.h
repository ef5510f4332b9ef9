// The wizard's final write: a running drive is stopped first (through the status
// service, within the manager's stop time-out), then every wizard parameter and then
// every extended parameter the drive has goes into one modify transaction of the
// parameter service, each with its tree value. A parameter that cannot take its value
// is left out, logged and named in one message after the transaction.
//
// Threads: the GUI thread; the clients' callbacks run in the providers' tasks.
#pragma once

#include <memory>

#include "runtime/TickTimer.h"

namespace vt {

class TMotWizManager;
class TServiceClient;
class TWizardParameter;

class TWizardFinish {
 public:
  explicit TWizardFinish(TMotWizManager& Manager);
  ~TWizardFinish();
  TWizardFinish(const TWizardFinish&) = delete;
  TWizardFinish& operator=(const TWizardFinish&) = delete;

  void Start();

 private:
  void StatusUpdate();
  void StartWrite();
  void WriteExecute();
  // Fills the transaction; false when it could not be opened.
  void FillTransaction();
  void AddParameter(TWizardParameter& Par, bool Extended);
  void End(bool Written);

  TMotWizManager& FManager;
  std::unique_ptr<TServiceClient> FStatusClient, FParameterClient;
  // A client is not freed inside its own call: the one before waits here.
  std::unique_ptr<TServiceClient> FRetired;
  TTickTimer FStopDeadline;
  bool FWritten = false;
};

}  // namespace vt
