// The parameter service's transactions, its work list and the changed-parameter poll;
// see ParameterService.h.
//
// One request of the service is in flight at a time: the work step sends an item's
// telegram and returns; the answer's handler processes it and runs the step for the
// next item. Items that send nothing are passed over in a loop, never by recursion.
#include <algorithm>
#include <unordered_set>
#include <utility>

#include "comm/CommLimits.h"
#include "comm/client/BasicTalkService.h"
#include "comm/client/TalkActor.h"
#include "devices/Device.h"
#include "devices/DeviceManager.h"
#include "devices/LoginWindows.h"
#include "devices/services/StatusService.h"
#include "parameters/ParameterLimits.h"
#include "parameters/service/BatchedParameterRead.h"
#include "parameters/service/MissingUPIDPrompt.h"
#include "parameters/service/ParameterService.h"
#include "parameters/units/UnitService.h"
#include "parameters/values/StringParameters.h"
#include "platform/Dialogs.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "runtime/diagnostics/DebugLog.h"
#include "runtime/objects/AskOutsideStep.h"
#include "runtime/settings/ApplicationState.h"
#include "runtime/settings/Translations.h"

namespace vt {

namespace {

bool Addressless(const TParameter* Item) { return !Item || Item->UPID() >= FirstAddresslessUPID; }

// A parameter with both memories whose working copy the view shows beside the stored one.
bool ShowsWorkingCopy(const TParameter* Item) {
  const std::uint16_t usage = Item->AddrUsage();
  return (usage & AddrRomRead) && (usage & AddrRamRead) && Item->RAMValueExists();
}

}  // namespace

namespace {

// The failures one message names; the rest are counted.
constexpr std::size_t MaxFailuresNamed = 10;

AnsiString FailureReason(std::uint8_t Status) {
  if (Status == ParStatusNotSent) return "the connection to the drive is lost";
  if (Status == ParStatusNoValue) return "the drive's answer holds no value of its size";
  if (Status == ParStatusNotStopped) return "the drive runs and was not stopped";
  if (Status == ParStatusCancelled) return "the write was cancelled";
  return Format("status %2.2Xh", Status);
}

}  // namespace

AnsiString ParameterFailureText(const TParameter& Parameter, const char* What, std::uint8_t Status) {
  return Format("Parameter '%s' (UPID %4.4Xh) %s: %s", AnsiString(Parameter.Caption()), Parameter.MasterUPID(), What,
                FailureReason(Status));
}

AnsiString WriteFailureText(const TParameter& Parameter, std::uint8_t Status) {
  return ParameterFailureText(Parameter, "was not written", Status);
}

AnsiString ReadFailureText(const TParameter& Parameter, std::uint8_t Status) {
  return ParameterFailureText(Parameter, "could not be read", Status);
}

AnsiString LoginReadFailureText(const TParameter& First, std::size_t Count, std::uint8_t Status) {
  const AnsiString what =
      Count == 1 ? AnsiString("parameter") : Format("the list of %d parameters from", static_cast<int>(Count));
  return Format("Login failed: %s '%s' (UPID %4.4Xh) could not be read: %s", what, AnsiString(First.Caption()),
                First.UPID(), FailureReason(Status));
}

void TParameterService::AbortLogin(const TParameter& First, std::size_t Count, std::uint8_t Status) {
  const AnsiString text = LoginReadFailureText(First, Count, Status);
  LogError(text);
  SetServiceStatus(dsError);
  ShowMessage(AnsiToWide(text));  // the service may be gone by now: text is its own
}

// ---- Transactions ----

void TParameterService::CheckClient(TServiceClient* Client, const char* Operation) const {
  if (Client != FServiceProvider.CurrentClient())
    throw Exception(Format("%s.%s: caller isn't the current client", ClassName(), Operation));
}

void TParameterService::CheckState(TParameterServiceState Needed, const char* Operation) const {
  if (FState != Needed) throw Exception(Format("%s.%s: not allowed in current state", ClassName(), Operation));
}

void TParameterService::CheckTurn(TServiceClient* Client, TParameterServiceState Needed, const char* Operation) const {
  CheckClient(Client, Operation);
  CheckState(Needed, Operation);
}

void TParameterService::PrepareUpdate(TServiceClient* Client) {
  if (!IsReady()) return;
  try {
    CheckClient(Client, "PrepareUpdate");
  } catch (...) {
    FState = stReady;
    throw;
  }
  ClearWorkList();
  FState = stUpdate;
  prepareUpdateFlag = true;
}

void TParameterService::ParameterUpdate(TParameter* Node, TServiceClient* Client) {
  if (!prepareUpdateFlag) return;
  CheckTurn(Client, stUpdate, "ParameterUpdate");
  if (!Node->GetValid() && !Node->GetAttrFlag(AttrReadPending)) Append(Node, AttrReadPending);
}

void TParameterService::ExecuteUpdate(TServiceClient* Client) {
  CheckTurn(Client, stUpdate, "ExecuteUpdate");
  StartWork();
}

void TParameterService::DiscardUpdate(TServiceClient* Client) {
  CheckTurn(Client, stUpdate, "DiscardUpdate");
  ClearWorkList();
  FState = stReady;
}

void TParameterService::PrepareModify(TServiceClient* Client) {
  LogInfo("PrepareModify");
  CheckTurn(Client, stReady, "PrepareModify");
  ClearWorkList();
  FState = stModify;
}

void TParameterService::ParameterModify(TParameter* Node, TServiceClient* Client) {
  CheckTurn(Client, stModify, "ParameterModify");
  MarkForWrite(Node);
}

void TParameterService::ExecuteModify(TServiceClient* Client) {
  LogInfo("ExecuteModify");
  CheckTurn(Client, stModify, "ExecuteModify");
  StartWork();
}

void TParameterService::DiscardModify(TServiceClient* Client) {
  CheckTurn(Client, stModify, "DiscardModify");
  ClearWorkList();
  FState = stReady;
}

void TParameterService::PrepareSave(TServiceClient* Client) {
  LogInfo("PrepareSave");
  CheckTurn(Client, stReady, "PrepareSave");
  // A list left by a write abandoned at the stop question would keep the save from
  // ever ending.
  ClearWorkList();
  FState = stSave;
}

void TParameterService::ExecuteSave(TServiceClient* Client) {
  LogInfo("ExecuteSave");
  CheckTurn(Client, stSave, "ExecuteSave");
  StartWork();
}

void TParameterService::ParameterInvalidate(TParameter* Node, TServiceClient* Client) {
  CheckClient(Client, "ParameterInvalidate");
  Node->ClrAttrFlag(AttrValid);
}

// ---- The work list ----

void TParameterService::ClearWorkList() {
  ParameterWorkList.clear();
  ParameterWorkIndex = 0;
  FReadMultParameter->Clear();
}

void TParameterService::Append(TParameter* Node, std::int32_t Mark) {
  Node->SetAttrFlag(Mark);
  ParameterWorkList.push_back(Node);
}

void TParameterService::MarkForWrite(TParameter* Node) {
  if (!Node->GetAttrFlag(AttrWritePending)) Append(Node, AttrWritePending);
}

void TParameterService::StartWork() {
  ParameterWorkIndex = 0;
  FFailures.clear();
  FCancelWrite = false;
  ParameterWorkExecute();
}

void TParameterService::LoadPreloadParameters() {
  LogInfo("LoadPreloadParameters");
  CheckState(stReady, "LoadPreloadParameters");
  FState = stUpdate;
  const bool offline = FOwner->DeviceType() == dtOffline;
  FReadMultParameter->Clear();
  // A set, so that thousands of parameters are not searched for one by one.
  std::unordered_set<TParameter*> listed(ParameterWorkList.begin(), ParameterWorkList.end());
  ForEachParameter([&](TParameter* Node, bool&) {
    if (Node->IsChild() || (Node->IsSafetyParameter() && !offline)) return;
    Node->SetAttrFlag(AttrReadPending);
    if (listed.insert(Node).second) ParameterWorkList.push_back(Node);
  });
  ParameterWorkIndex = 0;
  FFailures.clear();
  PreviousTree.clear();
  ActualTree.clear();
  AParameterIndex = 0;
  ANumberOfErrors = 0;
  AddLoginInfoLine(u" ");
  AppendLoginInfoText(u"Read parameter values");
  ParameterWorkExecute();
}

void TParameterService::ParameterWorkExecute() {
  switch (FOwner->DeviceType()) {
    case dtOnline:
      return OnlineWorkStep();
    case dtOffline:
      return OfflineWorkStep();
    case dtConnectionLost:
      return LostWorkStep();
    default:
      return;
  }
}

void TParameterService::OnlineWorkStep() {
  if (!StopQuestion()) return;
  if (ParameterWorkList.empty()) {
    if (FServiceProvider.CurrentClient()) {
      ContinueCurrentClient();
      FDataChanged = true;
      UpdateClients();
    } else {
      UpdateClients();
      ReadFlag = false;
      UpdateTree([this] { ParameterWorkNotify(); });
    }
    FState = stReady;
    return;
  }
  for (; ParameterWorkIndex < ParameterWorkList.size(); ++ParameterWorkIndex) {
    TParameter* item = ParameterWorkList[ParameterWorkIndex];
    if (Addressless(item)) continue;
    if (FState == stUpdate) {
      if (FServiceStatus == dsStarting) {
        if (ApplicationState().LoginAbortRequest) {
          SetServiceStatus(dsError);
          ShowMessage(u"Login process aborted by user!");
          return;
        }
        LoginProgress(item);
      }
      if (FOwner->MultParValueEnable()) {
        if (!OfferBatched(item)) return;
        continue;
      }
      if (SendItem(item)) return;
      item->ClrAttrFlag(AttrReadPending);
    } else if (FState == stModify) {
      if (FCancelWrite) return FailRest(ParStatusCancelled);
      // Safety parameters reach the drive through the safety module only.
      if (!item->IsSafetyParameter() && SendItem(item)) return;
      item->ClrAttrFlag(AttrWritePending);
    } else {
      return;
    }
  }
  EndRefresh();
  ClearWorkList();
  UpdateTree([this] { ParameterWorkNotify(); });
}

bool TParameterService::LastOffered() const {
  for (std::size_t i = ParameterWorkIndex + 1; i < ParameterWorkList.size(); ++i)
    if (!Addressless(ParameterWorkList[i])) return false;
  return true;
}

bool TParameterService::OfferBatched(TParameter* Item) {
  TReadMultParameter& reader = *FReadMultParameter;
  const bool last = LastOffered();
  // A parameter no list can carry is read singly at once, unless it ends the list and
  // the lists must go out first.
  const bool single = reader.SingleFlag == 0 && !reader.Listable(Item) && !(last && reader.RAMROMListFlag() != 0);
  const std::uint8_t result = single ? MultListSent : reader.NewParameter(Item, last);
  switch (result) {
    case MultAdded:
      return true;
    case MultListSent:
      if (Actor && Actor->IsBusy()) return false;
      // Nothing went out: the parameter is read on its own.
      if (SendItem(Item)) return false;
      Item->ClrAttrFlag(AttrReadPending);
      return true;
    case MultLastSent:
      reader.LastParameterAdded = false;
      if (Actor && Actor->IsBusy()) {
        // The list's answer ends the work list.
        ++ParameterWorkIndex;
        return false;
      }
      // Nothing went out (the drive has no parameter telegrams): the list is given up.
      reader.Abandon();
      return true;
    case MultNothingLeft:
      reader.LastParameterAdded = false;
      return true;
    default:  // a single read of the fall-back went out
      return false;
  }
}

bool TParameterService::SendItem(TParameter* Item) {
  const TActorEvent handler = [this](TTalkActor* AActor) { ParameterWorkResponse(AActor); };
  if (FState == stUpdate) {
    // The working copy first; a working copy the drive does not give fails the item's read.
    if (ReadWorkingCopy(Item, [this, Item, handler](TTalkActor* AActor, bool Taken) {
          if (!Taken) return ParameterWorkResponse(AActor);
          Item->RequestUpdate(Actor.get(), FTalkService, handler);
        }))
      return true;
    Item->RequestUpdate(Actor.get(), FTalkService, handler);
  } else {
    Item->RequestModify(Actor.get(), FTalkService, handler);
  }
  return Actor && Actor->IsBusy();
}

void TParameterService::LoginProgress(TParameter* Item) {
  ActualTree = Item->GetTree();
  if (ActualTree != PreviousTree) {
    AParameterIndex = 0;
    PreviousTree = ActualTree;
    AppendLoginInfoText(u"\rTree name: " + AnsiToWide(ActualTree));
  } else if (AParameterIndex == LoginProgressStep - 1) {
    AppendLoginInfoText(u" .");
    AParameterIndex = 0;
  } else {
    ++AParameterIndex;
  }
}

bool TParameterService::StopQuestion() {
  FNeedToStop = false;
  if (!MustStopFirst()) return true;
  AskOutsideStep(
      this,
      [] {
        return MessageDlg(GetInfoSysText(u"StopBeforeDownload"), mtWarning,
                          MsgDlgButton(mbYes) | MsgDlgButton(mbCancel));
      },
      [this](TModalResult Answer) { StopAnswered(Answer == mrYes); });
  return false;
}

bool TParameterService::MustStopFirst() const {
  if (FState != stModify || !FStatusService ||
      !(FStatusService->GetRunning() || FStatusService->GetInstanceRunning(2)))
    return false;
  return std::any_of(ParameterWorkList.begin(), ParameterWorkList.end(), [](const TParameter* Item) {
    return Item && Item->UPID() < FirstAddresslessUPID && !Item->IsSafetyParameter() &&
           !(Item->AddrUsage() & AddrWriteWhileRunning);
  });
}

void TParameterService::StopAnswered(bool Stop) {
  if (Stop) {
    FNeedToStop = true;
    if (!FStatusClient.GetConnected()) FStatusClient.Connect(&FStatusService->Provider());
    FStatusService->StopDevice();
    return;
  }
  // Nothing is written: the client learns which, as of any write that failed.
  for (TParameter* item : ParameterWorkList) {
    if (Addressless(item)) continue;
    item->ClrAttrFlag(AttrWritePending);
    if (!item->IsSafetyParameter()) NoteFailure(item, ParStatusNotStopped);
  }
  // A raw-data import cancelled here wrote nothing: no later update may say it finished.
  PVL_Flag = false;
  ContinueCurrentClient();
  FState = stReady;
}

// Disconnected before the step runs again: the step may ask once more and connect anew.
void TParameterService::StatusClientUpdate() {
  if (!FNeedToStop) return;
  FNeedToStop = false;
  FStatusClient.Disconnect();
  ParameterWorkExecute();
}

void TParameterService::OfflineWorkStep() {
  const auto* units = FOwner->Sibling<TUnitService>("UnitService");
  const TUnitSystem system = units ? units->GetUnitSystem() : usMetric;
  for (TParameter* item : ParameterWorkList) {
    if (Addressless(item)) continue;
    if (FState == stUpdate) {
      item->SetDefaultValue(system);
      item->ClrAttrFlag(AttrReadPending);
      // The drive name's default text names an offline device.
      if (item->MasterUPID() == DriveNameUPID && item->GetAttrFlag(AttrChanged)) {
        TValueRec text;
        item->GetDefaultStr(text, system, item->GetDisplayModeStr());
        DeviceManager()->SetDeviceCaption(FOwner->Name(), text.ValueStr);
      }
    } else if (FState == stModify) {
      item->ProcessModify(Actor.get(), FTalkService, dtOffline);
      item->ClrAttrFlag(AttrWritePending);
      FOwner->ModifiedFlag = FModifiedParaFlag = true;
      if (item->GetAttrFlag(AttrChanged)) FFlagChanged = true;
    }
  }
  UpdateClients();
  UpdateTree([this] { ParameterWorkNotify(); });
  FState = stReady;
}

void TParameterService::LostWorkStep() { FailRest(ParStatusNotSent); }

void TParameterService::FailRest(std::uint8_t Status) {
  for (std::size_t i = ParameterWorkIndex; i < ParameterWorkList.size(); ++i) {
    TParameter* item = ParameterWorkList[i];
    if (Addressless(item)) continue;
    item->ClrAttrFlag(AttrReadPending | AttrWritePending);
    NoteFailure(item, Status);
  }
  ClearWorkList();
  // A reread that ends here ends all the same: windows wait while it is marked running.
  EndRefresh();
  ParameterWorkNotify();
}

void TParameterService::ParameterWorkResponse(TTalkActor* AActor) {
  if (ParameterWorkIndex >= ParameterWorkList.size()) return;
  TParameter* item = ParameterWorkList[ParameterWorkIndex];
  const std::uint8_t result = AActor->GetResult();
  if (result == ParStatusOk) return TakeWorkAnswer(AActor, item, result, false);
  if (FServiceStatus != dsStarting) {
    NoteFailure(item, result);
    return TakeWorkAnswer(AActor, item, result, false);
  }
  if (result != ParStatusUnknownUPID) return TakeWorkAnswer(AActor, item, result, true);
  // Asked once the step has ended: inside it, the question held every other task, a log-out
  // too; the login goes on with the answer only while the service is there.
  const auto ask = [text = AnsiToWide(MissingUPIDText(item->UPID()))] {
    return MessageDlg(text, mtWarning, MsgDlgButton(mbAbort) | MsgDlgButton(mbIgnore));
  };
  AskOutsideStep(this, ask, [this, AActor, item, result](TModalResult Answer) {
    if (Answer != mrIgnore) return SetServiceStatus(dsError);
    TakeWorkAnswer(AActor, item, result, false);
  });
}

void TParameterService::TakeWorkAnswer(TTalkActor* AActor, TParameter* Item, std::uint8_t Result, bool Failed) {
  if (FState == stSave) {
    ContinueCurrentClient();
    FState = stReady;
    return;
  }
  AActor->Reset();
  if (FState == stUpdate) {
    // After the start an answer without a value the item can take fails its read as a
    // refusal does; during the login the item stays not valid, as a description that
    // does not match the drive must not stop it.
    if (!Item->ProcessUpdate(AActor, FTalkService) && Result == ParStatusOk && FServiceStatus != dsStarting) {
      Result = ParStatusNoValue;
      NoteFailure(Item, Result);
    }
    Item->ClrAttrFlag(AttrReadPending);
  } else if (FState == stModify) {
    Item->ProcessModify(AActor, FTalkService, dtOnline);
    Item->ClrAttrFlag(AttrWritePending);
    // Only a write the drive confirmed changed it.
    if (Result == ParStatusOk) FOwner->ModifiedFlag = FModifiedParaFlag = true;
  }
  if (Item->GetAttrFlag(AttrChanged)) FDataChanged = FFlagChanged = true;
  if (Failed) {
    if (++ANumberOfErrors > MaxLoginReadRepeats) {
      ANumberOfErrors = 0;
      return AbortLogin(*Item, 1, Result);
    }
    return ParameterWorkExecute();  // the same item again
  }
  if (Result != ParStatusOk && FServiceStatus != dsStarting && FState == stModify) return RereadFailedWrite(Item);
  NextItem();
}

void TParameterService::NextItem() {
  ++ParameterWorkIndex;
  ANumberOfErrors = 0;
  if (ParameterWorkIndex < ParameterWorkList.size()) return ParameterWorkExecute();
  ListDone();
}

void TParameterService::NoteFailure(TParameter* Item, std::uint8_t Status) {
  FFailures.push_back({Item, Status});
  LogError(Format("%s: parameter '%s' (UPID %4.4Xh) not %s, status %2.2Xh", ClassName(), AnsiString(Item->Caption()),
                  Item->MasterUPID(), FState == stModify ? "written" : "read", Status));
}

void TParameterService::RereadFailedWrite(TParameter* Item) {
  if (FOwner->DeviceType() != dtOnline) return NextItem();
  if (!ReadWorkingCopy(Item, [this, Item](TTalkActor*, bool) { RereadValue(Item); })) RereadValue(Item);
}

// Before the item's own read, which leaves its pending value at what it commits.
bool TParameterService::ReadWorkingCopy(TParameter* Item, std::function<void(TTalkActor*, bool)> Then) {
  if (!ShowsWorkingCopy(Item)) return false;
  return GetRequest(ParameterPayload(GetModeRAM, Item->UPID()), [Item, Then = std::move(Then)](TTalkActor* A) {
    A->Reset();
    const bool taken = A->GetResult() == ParStatusOk && Item->TakeAnswer(*A);
    if (taken) Item->CopyTempRAMToData();
    Then(A, taken);
  });
}

void TParameterService::RereadValue(TParameter* Item) {
  Item->RequestUpdate(Actor.get(), FTalkService, [this, Item](TTalkActor* A) {
    A->Reset();
    Item->ProcessUpdate(A, FTalkService);
    if (Item->GetAttrFlag(AttrChanged)) FDataChanged = FFlagChanged = true;
    NextItem();
  });
  if (!Actor || !Actor->IsBusy()) NextItem();
}

// A raw-data import that failed in part is not finished: the drive holds some of the
// file's values, written one by one, and no longer the values it held before.
AnsiString TParameterService::ImportFailureText() {
  if (!std::exchange(PVL_Flag, false)) return {};
  return "\nThe raw data were not all imported: the drive holds part of the file's values. Import the file again.";
}

void TParameterService::ReportFailures() {
  if (FLoadingConfiguration || FServiceStatus != dsStarted) return;
  const bool writing = FState == stModify;
  const auto text = writing ? WriteFailureText : ReadFailureText;
  AnsiString message;
  for (std::size_t i = 0; i < FFailures.size() && i < MaxFailuresNamed; ++i)
    message += (message.empty() ? "" : "\n") + text(*FFailures[i].Parameter, FFailures[i].Status);
  if (FFailures.size() > MaxFailuresNamed)
    message += Format("\n... and %d parameters more", static_cast<int>(FFailures.size() - MaxFailuresNamed));
  if (!message.empty()) ShowMessage(AnsiToWide(message + (writing ? ImportFailureText() : AnsiString())));
}

void TParameterService::WorkFailed(const AnsiString& Message) {
  ShowMessage(AnsiToWide(Message + ImportFailureText()));
  if (FServiceStatus == dsStarting) return SetServiceStatus(dsError);
  if (FState != stUpdate && FState != stModify) return;
  for (std::size_t i = ParameterWorkIndex; i < ParameterWorkList.size(); ++i) {
    TParameter* item = ParameterWorkList[i];
    if (Addressless(item)) continue;
    item->ClrAttrFlag(AttrReadPending | AttrWritePending);
    FFailures.push_back({item, StatusExecutorNoLink});
  }
  ClearWorkList();
  // Told already: the failures are not shown again.
  FState = stReady;
  ParameterWorkNotify();
}

void TParameterService::ListDone() {
  ClearWorkList();
  FWizardListFlag = false;
  if (FFlagChanged) {
    UpdateTree([this] { ParameterWorkNotify(); });
    UpdateClients();
  } else {
    ParameterWorkNotify();
  }
  // Also when nothing changed: windows wait while the reread is marked running.
  EndRefresh();
}

// The end of a reread after a default run or a changed-parameter answer.
void TParameterService::EndRefresh() {
  if (!ParameterDefaulted && !ParameterRefresh) return;
  ParameterDefaulted = ParameterRefresh = false;
  UpdateClients();
  ReadFlag = false;
}

void TParameterService::ParameterWorkNotify() {
  if (FState == stModify || FState == stUpdate) ReportFailures();
  FServiceProvider.NotifyCurrentClient(this);
  UpdateClients();
  FState = stReady;
}

// A client that has not begun its wait yet is not continued: it would raise.
void TParameterService::ContinueCurrentClient() {
  if (TServiceClient* client = FServiceProvider.CurrentClient(); client && FServiceProvider.Status() == psWaitClient)
    client->Continue();
}

void TParameterService::UpdateClients() {
  FServiceProvider.BeginUpdate();
  FServiceProvider.EndOfUpdate();
}

// ---- The changed-parameter poll ----

void TParameterService::RefreshParameters() {
  if (FServiceStatus != dsStarted || FRefreshClient.RequestPending()) return;
  if (FOwner->DeviceType() != dtOnline || ApplicationState().ParaRefreshFlag != 1) return;
  FRefreshClient.Request();
}

void TParameterService::RefreshClientExecute() {
  if (std::exchange(FChecking, false) || !IsReady() || FOwner->DeviceType() != dtOnline ||
      ApplicationState().ParaRefreshFlag != 1)
    return FRefreshClient.Release();
  // The wait first: the check may end within the request.
  FChecking = true;
  FRefreshClient.Wait(csNoTimeout);
  FState = stUpdate;
  if (GetRequest(std::string(1, static_cast<char>(GetModeChanged)),
                 [this](TTalkActor* AActor) { GetChangedPars(AActor); }))
    return;
  FState = stReady;
  EndCheck();
}

void TParameterService::EndCheck() {
  if (FServiceProvider.CurrentClient() == &FRefreshClient && FServiceProvider.Status() == psWaitClient)
    FRefreshClient.Continue();
}

void TParameterService::RereadEverything() {
  ParameterRefresh = ReadFlag = true;
  FState = stReady;
  LoadPreloadParameters();
}

void TParameterService::GetChangedPars(TTalkActor* AActor) {
  FOwner->SetUpdateWizardInfoFlag();
  FDefaultFlag = false;
  // Switched off meanwhile: the answer is dropped.
  if (ApplicationState().ParaRefreshFlag != 1) {
    FState = stReady;
    return EndCheck();
  }
  AActor->Reset();
  const std::uint8_t result = AActor->GetResult();
  const std::string data = result == ParStatusOk ? GetResponse(*AActor) : std::string();
  // The drive gives its list away with its answer: an answer lost on the way (and one
  // sent again names nothing), cut short, or refused leaves the changes unknown.
  if (result != ParStatusOk || data.empty() || data.size() % 2 != 0) {
    if (result != ParStatusOk && result != ParStatusChangesUnknown)
      LogError(Format("%s: the changed-parameter poll failed, status %2.2Xh", ClassName(), result));
    return RereadEverything();
  }
  ParameterRefresh = ReadFlag = true;
  ClearWorkList();
  FFailures.clear();
  for (TParameter* node : ChangedParameters(data)) Append(node, AttrReadPending);
  ParameterWorkExecute();
}

}  // namespace vt
