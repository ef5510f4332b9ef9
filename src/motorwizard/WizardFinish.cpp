// The wizard's final write; see WizardFinish.h.
#include "motorwizard/WizardFinish.h"

#include <algorithm>
#include <exception>

#include "devices/DeviceLimits.h"
#include "devices/services/StatusService.h"
#include "motorwizard/MotorWizardLimits.h"
#include "motorwizard/MotorWizardManager.h"
#include "parameters/service/ParameterService.h"
#include "parameters/service/ParameterTelegrams.h"
#include "parameters/values/Parameter.h"
#include "platform/Dialogs.h"
#include "runtime/diagnostics/DebugLog.h"
#include "runtime/tasks/Services.h"

namespace vt {

// Carries the manager's Finish through to the drive as a chain of service client callbacks. Start
// either goes straight to StartWrite or first requests the status service, whose client sends the
// stop and polls until StopChecked decides. The parameter client then gets two turns in
// WriteExecute: one fills and starts the transaction, the next, woken by OnNotify, closes it.
// Refusals, time-outs and lost providers go through Fail, and each outcome reaches End, which
// clears the manager's finish flag and calls OnFinished.
TWizardFinish::TWizardFinish(TMotWizManager& Manager) : FManager(Manager) {}

TWizardFinish::~TWizardFinish() {
  // A client exists only once its phase has been started, so either pointer may be null.
  for (auto* client : {FStatusClient.get(), FParameterClient.get()})
    if (client) client->Disconnect();
}

void TMotWizManager::Finish() {
  // The write takes tree values, so the run parameter's rule value has to be in its tree value
  // before Start.
  if (TWizardParameter* run = GetWizParWithUPID(WizardRunUPID)) run->CopyRuleToTree();
  FinishFailures.clear();
  // Set before Start, which can fail at once and reach End; setting it afterwards would leave the
  // flag up for good.
  FFinishFlag = true;
  if (!FFinish) FFinish = std::make_unique<TWizardFinish>(*this);
  FFinish->Start();
}

int TMotWizManager::FinishPercent() const { return FFinish ? FFinish->Percent() : 0; }

void TWizardFinish::Start() {
  // The object is kept for later finishes, so the progress of the last one must be dropped first.
  FWritten = FSent = false;
  if (Refused()) return;
  TStatusService* status = FManager.FStatusService;
  if (!status || !status->GetRunning()) return StartWrite();
  FManager.WorkState = TMotWizManager::wsStop;
  FStopDeadline.Start(FManager.StopTimeout.count());
  FRetired = std::move(FStatusClient);
  FStatusClient = std::make_unique<TServiceClient>();
  FStatusClient->OnExecute = [this](TServiceClient* Client) {
    // The state tells the turns apart: in wsStop the stop command goes out once, in
    // wsWaitStopResponse the drive is looked at, and in another state the client lets go.
    if (FManager.WorkState == TMotWizManager::wsWaitStopResponse) return StopChecked();
    if (FManager.WorkState != TMotWizManager::wsStop) return Client->Release();
    FManager.FStatusService->StopDevice();
    FManager.WorkState = TMotWizManager::wsWaitStopResponse;
    // The service tells only of a change: a drive that runs on is looked at again.
    Client->Wait(StatusPollInterval);
  };
  FStatusClient->OnProviderGone = [this](TServiceClient*) { ProviderGone(); };
  FStatusClient->Connect(&status->Provider());
  FStatusClient->Request();
}

int TWizardFinish::Percent() const {
  const TParameterService* service = FManager.FParameterService;
  if (!FWritten || !FManager.FFinishFlag || !service) return 0;
  if (FSent || service->WorkList().empty()) return 100;
  // The division truncates: index 1 of 3 gives 33. The index is capped at the list size, so the
  // result cannot pass 100.
  const std::size_t all = service->WorkList().size();
  return static_cast<int>(std::min(service->WorkIndex(), all) * 100 / all);
}

void TWizardFinish::StopChecked() {
  const bool stopped = !FManager.FStatusService->GetRunning();
  // Standing still is tested before the deadline, so a drive found stopped after the time-out is
  // still written.
  if (!stopped && !FStopDeadline.Expired()) return FStatusClient->Wait(StatusPollInterval);
  FManager.WorkState = TMotWizManager::wsReady;
  // The status client gives up its service before the write begins or the failure message opens.
  FStatusClient->Release();
  FStatusClient->Disconnect();
  if (stopped) return StartWrite();
  Fail("The drive did not stop: the motor wizard has not written its parameters.");
}

void TWizardFinish::StartWrite() {
  // Asked again because the drive may have gone offline while it was stopping.
  if (Refused()) return;
  TParameterService* service = FManager.FParameterService;
  FRetired = std::move(FParameterClient);
  FParameterClient = std::make_unique<TServiceClient>();
  FParameterClient->OnExecute = [this](TServiceClient*) { WriteExecute(); };
  FParameterClient->OnNotify = [this](void*) {
    // The transaction has ended: the client's next turn ends the write.
    if (FParameterClient->Provider()->Status() != psWaitClient) return;
    FSent = true;
    FParameterClient->Continue();
  };
  FParameterClient->OnProviderGone = [this](TServiceClient*) { ProviderGone(); };
  FParameterClient->Connect(&service->Provider());
  FParameterClient->Request();
}

void TWizardFinish::WriteExecute() {
  if (FWritten) {
    FParameterClient->Release();
    FParameterClient->Disconnect();
    return End(true);
  }
  // Marks the first turn as taken, so that the next one ends the write instead of filling a second
  // transaction.
  FWritten = true;
  TParameterService& service = *FManager.FParameterService;
  try {
    service.PrepareModify(FParameterClient.get());
  } catch (const std::exception& e) {
    FManager.FinishFailures.push_back(AnsiString("The parameters could not be written: ") + e.what());
    FParameterClient->Release();
    FParameterClient->Disconnect();
    return End(false);
  }
  for (auto& par : FManager.WizParList) AddParameter(*par, false);
  for (auto& par : FManager.ExtWizParList) AddParameter(*par, true);
  // The end may be told within the execution: the wait comes first.
  FParameterClient->Wait(csNoTimeout);
  service.ExecuteModify(FParameterClient.get());
}

void TWizardFinish::AddParameter(TWizardParameter& Par, bool Extended) {
  // A parameter absent from the drive is passed over without a failure entry.
  if (!Par.FFoundInTree) return;
  TParameterService& service = *FManager.FParameterService;
  // The exception is caught per parameter, so one that fails is reported and the others still go
  // into the transaction.
  try {
    TParameter* node = service.FindParameter(Par.FTreeUPID);
    if (!node) throw Exception("the drive no longer has it");
    // Nothing is sent to a parameter the drive does not let be written: only a value the
    // drive holds already counts as written.
    if (!Par.FReadOnlyPar && !WriteModeOf(node->AddrUsage())) {
      if (!Par.HeldBy(*node, FManager.UnitService())) throw Exception("the drive holds it read-only");
      return;
    }
    Par.WriteTo(*node, FManager.UnitService(), Extended);
    // For a read-only wizard parameter the node takes the tree value, but it does not join the
    // transaction.
    if (Par.FReadOnlyPar) return;
    node->Modify(FParameterClient.get());
    if (!Extended) service.FWizardListFlag = true;
  } catch (const std::exception& e) {
    const AnsiString text = "Wizard parameter '" + Par.FName + "' (UPID " + std::to_string(Par.FTreeUPID) +
                            ") was not written: " + e.what();
    LogError(text);
    FManager.FinishFailures.push_back(text);
  }
}

bool TWizardFinish::Refused() {
  const AnsiString why = FManager.DriveUnavailable();
  if (!why.empty()) Fail(why + " The motor wizard has not written its parameters.");
  return !why.empty();
}

void TWizardFinish::Fail(const AnsiString& Text, bool Later) {
  LogError(Text);
  FManager.FinishFailures.push_back(Text);
  if (!Later)
    ShowMessage(AnsiToWide(Text));
  else if (TMotorWizardView* view = FManager.View())
    view->ShowLater(Text);
  End(false);
}

void TWizardFinish::ProviderGone() {
  FManager.WorkState = TMotWizManager::wsReady;
  Fail("The drive was logged out: the motor wizard has not written its parameters.", true);
}

void TWizardFinish::End(bool Written) {
  if (Written) FManager.ActualWizardPageList.clear();
  // Lowered before the message and the handler, so both run with the finish already over. The
  // collected list is shown only after a completed write; Fail shows its own text.
  FManager.FFinishFlag = false;
  if (Written && !FManager.FinishFailures.empty()) {
    AnsiString text = "The motor wizard could not write every parameter:";
    for (const AnsiString& line : FManager.FinishFailures) text += "\n" + line;
    ShowMessage(AnsiToWide(text));
  }
  if (FManager.OnFinished) FManager.OnFinished();
}

}  // namespace vt
