// The variable service's value requests and passes; see VariableService.h. A pass walks
// the sections with requests depth first, every section at every depth, once to put the
// requests into the actor and once, in the same order, to take the answers.
#include "comm/client/BasicTalkService.h"
#include "comm/client/TalkActor.h"
#include "devices/Device.h"
#include "devices/services/ModuleService.h"
#include "devices/services/MultiValueReader.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "runtime/diagnostics/DebugLog.h"
#include "variables/VariableItem.h"
#include "variables/VariableLimits.h"
#include "variables/VariableSection.h"
#include "variables/VariableService.h"

namespace vt {

namespace {

bool HoldsTimeStamp(const TDirItem& Dir) {
  for (int i = 0; i < Dir.GetCount(); ++i)
    if (Dir.GetVarItem(i)->FMasterUPID == TriggerCounterHighUPID) return true;
  return false;
}

}  // namespace

// ---- Batches ----

void TVariableService::PrepareValueRequest() {
  if (FUpdateRunning) throw Exception(Format("%s.BeginUpdate: previous update not completed", ClassName()));
  ++FUpdateCounter;
}

void TVariableService::ExecuteValueRequest() {
  if (FUpdateCounter == 0) throw Exception(Format("%s.EndOfUpdate: missing previous BeginUpdate", ClassName()));
  if (--FUpdateCounter > 0) return;
  FUpdateRequest = true;
  if (!FInternalClient.RequestPending()) FInternalClient.Request();
}

// ---- The service's own client ----

void TVariableService::InternalClientExecute() {
  if (FStatus == stUpdValResp) {
    // The pass has ended; the next step serves what came meanwhile.
    FStatus = stReady;
    return;
  }
  if (FShutDownRequest) {
    FShutDownRequest = false;
    SetServiceStatus(dsStopped);
    return FInternalClient.Release();
  }
  if (!FUpdateRequest) return FInternalClient.Release();
  const TDeviceType type = FOwner->DeviceType();
  if (type != dtOnline && type != dtConnectionLost) {
    DropRequests();
    return FInternalClient.Release();
  }
  if (!CanSend()) {
    FInternalClient.Release();
    return ArmRetry();
  }
  UpdateValues();
}

bool TVariableService::CanSend() const {
  const TBasicTalkService* talk = TalkService();
  return talk && talk->DeviceOnline() && talk->FGetParWithUPID && FServiceStatus == dsStarted && TalkClient();
}

void TVariableService::ArmRetry() {
  FRetryArmed = true;
  FRetrySignal.SetReady(true);
}

void TVariableService::RetryStep(TMxTask* Task) {
  FRetrySignal.SetReady(false);
  if (std::exchange(FRetryDue, false) && FUpdateRequest && !FInternalClient.RequestPending())
    FInternalClient.Request();
  if (std::exchange(FRetryArmed, false)) {
    FRetryDue = true;
    return Task->Sleep(VarRequestRetryMs);
  }
  Task->WaitFor(&FRetrySignal, MxNoTimeout);
}

// ---- One pass ----

void TVariableService::UpdateValues() {
  FUpdateRunning = true;
  FTimeStampAnswered = false;
  FActor = TalkClient()->GetActor();
  FActor->SetName("Variable Service Actor");
  FActor->Clear();
  try {
    for (const auto& dir : FDirList)
      if (dir->FUpdateRequest) PutSection(*dir, *FActor);
    if (FActor->Count() > 0) {
      FActor->OnResponse = [this](TTalkActor* Actor) { UpdateValuesResponse(Actor); };
      FActor->Execute();
      FStatus = stUpdValResp;
      FInternalClient.Wait(csNoTimeout);
      return;
    }
  } catch (...) {
    // Nothing reached the drive: the requests are done with, the clients told.
    TUpdateBracket<TServiceProvider> bracket(&FServiceProvider);
    ForEachSection([](TDirItem& Dir) { Dir.ClearPass(); });
    EndOfPass();
    throw;
  }
  // Marks without a request (a batch that marked nothing): the pass ends here.
  TUpdateBracket<TServiceProvider> bracket(&FServiceProvider);
  ForEachSection([](TDirItem& Dir) { Dir.ClearPass(); });
  EndOfPass();
}

void TVariableService::PutSection(TDirItem& Dir, TTalkActor& Actor) {
  const TBasicTalkService& talk = *TalkService();
  // A variable's own requests go out even when its section is read as a list, and before
  // it: a value waiting to be written then shows in the list's answer instead of being
  // overwritten unsent, and a read asked of the variable is answered and done with (the
  // list may not cover it, and a request left standing would never be served).
  for (int i = 0; i < Dir.GetCount(); ++i) Dir.GetVarItem(i)->SetActorData(Actor, talk);
  if (Dir.HasMultiRead()) Dir.SetData(Actor, talk);
  for (int i = 0; i < Dir.GetDirCount(); ++i)
    if (Dir.GetDirItem(i)->FUpdateRequest) PutSection(*Dir.GetDirItem(i), Actor);
}

void TVariableService::TakeSection(TDirItem& Dir, TActorCursor& Answers) {
  const TBasicTalkService& talk = *TalkService();
  // In the order they were put: each variable's own requests, then the list.
  for (int i = 0; i < Dir.GetCount(); ++i) Dir.GetVarItem(i)->GetActorData(Answers, talk);
  if (Dir.HasMultiRead()) Dir.GetData(Answers, talk);
  for (int i = 0; i < Dir.GetDirCount(); ++i)
    if (Dir.GetDirItem(i)->FUpdateRequest) TakeSection(*Dir.GetDirItem(i), Answers);
  Dir.FUpdateRequest = false;
}

void TVariableService::UpdateValuesResponse(TTalkActor* Actor) {
  {
    TUpdateBracket<TServiceProvider> bracket(&FServiceProvider);
    try {
      Actor->Reset();
      TActorCursor answers(*Actor);
      for (const auto& dir : FDirList) {
        if (!dir->FUpdateRequest) continue;
        if (!dir->HasMultiRead() && HoldsTimeStamp(*dir)) FTimeStampAnswered = true;
        TakeSection(*dir, answers);
      }
    } catch (const std::exception& e) {
      // What was not taken stays unanswered: no variable waits for it any more.
      LogError(Format("%s.UpdateValuesResponse: %s", ClassName(), e.what()));
      ForEachSection([](TDirItem& Dir) { Dir.ClearPass(); });
    }
  }
  if (TalkClient()) TalkClient()->PutActor(FActor);
  FActor.reset();
  FInternalClient.Continue();
  EndOfPass();
  if (std::exchange(FTimeStampAnswered, false)) EvalGlobalTriggerValue();
}

void TVariableService::EndOfPass() {
  FUpdateRunning = false;
  FUpdateRequest = false;
  if (auto* modules = FOwner->Sibling<TModuleService>("ModuleService");
      modules && (modules->SaveFlag() || modules->ReadFlag()))
    modules->RestartTask();
  if (TSaveAllRun* run = SaveAllRun();
      run && run->SaveFlag(this) && (!FReadMultValue || FReadMultValue->OneWayListCount() <= 1))
    run->Continue();
}

void TVariableService::DropRequests() {
  TUpdateBracket<TServiceProvider> bracket(&FServiceProvider);
  ForEachSection([](TDirItem& Dir) { Dir.DropRequests(); });
  LogInfo(Format("%s: %s is offline, its variable requests are dropped", ClassName(), FOwner->Name()));
  EndOfPass();
}

}  // namespace vt
