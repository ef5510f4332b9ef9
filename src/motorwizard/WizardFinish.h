// The wizard's final write: a running drive is stopped first (through the status
// service, within the manager's stop time-out), then every wizard parameter and then
// every extended parameter the drive has goes into one modify transaction of the
// parameter service, each with its tree value. A parameter that cannot take its value,
// or that the drive holds read-only with another value, is left out, logged and named in
// one message after the transaction. A drive logged
// out (its services freed) or no longer online ends the write as failed.
//
// Threads: the GUI thread; the clients' callbacks run in the providers' tasks.
#pragma once

#include <memory>

#include "platform/TextConversion.h"
#include "runtime/tasks/TickTimer.h"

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
  // How much of the write is done, 0 to 100: the drive's stop counts for nothing, the
  // transaction by the parameters it has sent; a transaction that ended counts whole, though
  // the service has cleared its list before the write ends.
  int Percent() const;

 private:
  // While the drive stops: the write once it stands, a failure once the stop time-out has
  // passed, else another look a poll later.
  void StopChecked();
  void StartWrite();
  void WriteExecute();
  // Fills the transaction; false when it could not be opened.
  void FillTransaction();
  void AddParameter(TWizardParameter& Par, bool Extended);
  // A drive logged out or gone offline (also while it stopped) is neither stopped nor
  // written, which would take the values into its configuration: the write fails.
  bool Refused();
  // Ends without writing: Text is logged, kept and shown, by the view once the event loop
  // runs again when Later (no window may open while a service is being freed).
  void Fail(const AnsiString& Text, bool Later = false);
  // A service's provider let the client go: the drive is being logged out.
  void ProviderGone();
  void End(bool Written);

  TMotWizManager& FManager;
  std::unique_ptr<TServiceClient> FStatusClient, FParameterClient;
  // A client is not freed inside its own call: the one before waits here.
  std::unique_ptr<TServiceClient> FRetired;
  TTickTimer FStopDeadline;
  bool FWritten = false;  // the transaction was asked for
  bool FSent = false;     // and has ended
};

}  // namespace vt
