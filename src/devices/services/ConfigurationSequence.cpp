// The save and load sequence of a device's configuration: entry operations that start a
// command, and the steps the execute control's idle handler runs one by one (the data
// interfaces' own work runs between them, in the control's execution); the collection of
// a save's items and the end of a command (feedback, log window, import warnings); see
// ModuleService.h.
#include <algorithm>

#include "devices/Device.h"
#include "devices/DeviceLimits.h"
#include "devices/ImportWarnings.h"
#include "devices/SiblingServices.h"
#include "devices/services/ModuleService.h"
#include "devices/services/StatusService.h"
#include "devices/services/VariableSections.h"
#include "platform/Format.h"
#include "runtime/diagnostics/DebugLog.h"
#include "runtime/objects/AskOutsideStep.h"
#include "runtime/settings/ApplicationState.h"
#include "runtime/tasks/ExecuteControls.h"

namespace vt {

namespace {

// Steps of both commands.
constexpr int StepPut = 4;       // a load puts its items
constexpr int StepEnd = 5;       // command 7 on every interface, then the end
constexpr int StepWaitStop = 6;  // a load waits for the drive to stop

// Read before a save's items are collected; the section of the first is always saved.
constexpr char SavedVariable[] = "131";
constexpr char SavedVariable2[] = "130";

void SetLoadFinished() { ApplicationState().ConfigLoadFinished(); }

}  // namespace

// ---- Entry operations ----

bool TModuleService::StartCommand(TExecuteCommand Command) {
  if (FExecuteCommand != ecIdle) return false;
  FExecuteCommand = Command;
  SetExecuteState(0);
  ClearExecuteFailed();
  return true;
}

void TModuleService::Load() { StartLoad(false, false, nullptr); }
void TModuleService::LoadAll() { StartLoad(true, false, nullptr); }
void TModuleService::LoadDict() { StartLoad(false, true, nullptr); }

void TModuleService::LoadAllWithFeedback(const AnsiString& AFileName, TConfigFeedback RespProc) {
  if (FExecuteCommand != ecIdle) return;
  FFileName = AFileName;
  StartLoad(true, false, std::move(RespProc));
}

void TModuleService::StartLoad(bool All, bool Dict, TConfigFeedback RespProc) {
  if (!StartCommand(ecLoad)) return;
  LoadAllFlag = All;
  EndOfLoadFeedback = static_cast<bool>(RespProc);
  FOnEndOfLoadFeedback = std::move(RespProc);
  FActionSuccess = false;
  FDictFlag = Dict;
  RestartTask();
}

void TModuleService::Save() { StartSave(false); }
void TModuleService::SaveAll() { StartSave(true); }

void TModuleService::StartSave(bool All) {
  if (!StartCommand(ecSave)) return;
  SaveAllFlag = All;
  EndOfSaveFeedback = false;
  FRMAFlag = false;
  RestartTask();
}

void TModuleService::SaveAllWithFeedback(const AnsiString& AFileName, TConfigFeedback RespProc) {
  StartAdvancedSave(AFileName, std::move(RespProc), false);
}

void TModuleService::SaveAllWithFeedbackRMA(const AnsiString& AFileName, TConfigFeedback RespProc) {
  StartAdvancedSave(AFileName, std::move(RespProc), true);
}

void TModuleService::StartAdvancedSave(const AnsiString& AFileName, TConfigFeedback RespProc, bool RMA) {
  if (!StartCommand(ecSave)) return;
  FFileName = AFileName;
  FAdvSaveFlag = true;
  SaveAllFlag = true;
  EndOfSaveFeedback = true;
  FOnEndOfSaveFeedback = std::move(RespProc);
  FActionSuccess = false;
  FRMAFlag = RMA;
  RestartTask();
}

void TModuleService::RestartTask() {
  TExecuteControl& control = ExecuteControl();
  if (FExecuteCommand != ecIdle && control.WaitingObject() == this) control.Continue(this);
}

void TModuleService::ExecuteMessage(const AnsiString& Msg) {
  PrintConfigLogWindow(FLogWindowId, Msg);
  LogInfo(Msg);
}

void TModuleService::LogWindowCancel() {
  HideConfigLogWindow(std::exchange(FLogWindowId, nullptr));
  if (FExecuteCommand != ecLoad || FExecuteState == StepEnd) return;
  FLoadCancelled = true;
  if (FExecuteState == StepPut && DataInterface) DataInterface->CancelPut();
}

// ---- Steps ----

void TModuleService::SetExecuteState(int State) {
  FExecuteState = State;
  FExecuteIndex = 0;
}

void TModuleService::ExecuteWork(TExecuteControl* Control) {
  if (FExecuteCommand == ecIdle) {
    if (auto respond = std::exchange(ResponseEvent, nullptr)) respond(this);
    // The response may have started the next command.
    if (FExecuteCommand == ecIdle && !Control->WaitingObject()) Control->Wait(this);
    if (FExecuteCommand == ecIdle) SetExecuteState(0);
    return;
  }
  try {
    if (FExecuteCommand == ecSave)
      SaveStep();
    else
      LoadStep();
  } catch (const std::exception& e) {
    FailCommand(e.what());
  }
}

void TModuleService::FailCommand(const char* Message) {
  LogError(Format("%s: %s step %d failed (%s)", ClassName(), FExecuteCommand == ecLoad ? "load" : "save",
                  FExecuteState, AnsiString(Message)));
  // The end itself has made the service idle before anything there can raise.
  if (FExecuteCommand == ecIdle) return;
  FExecuteFailed = true;
  if (FExecuteCommand == ecSave)
    FSaveAbort = true;
  else
    FImportAborted = true;
  if (FExecuteState != StepEnd) SetExecuteState(StepEnd);
}

bool TModuleService::RunOrFail(const std::function<void()>& Work) {
  try {
    Work();
    return true;
  } catch (const std::exception& e) {
    FailCommand(e.what());
    return false;
  }
}

void TModuleService::SaveStep() {
  switch (FExecuteState) {
    case 0:
      // A load refused before (or run outside the sequence) must not skip this save's items.
      FImportAborted = false;
      if (FAdvSaveFlag) FLogWindowId = ShowConfigLogWindow(u"Save", [this] { LogWindowCancel(); });
      SetExecuteState(1);
      break;
    case 1:
      if (!ExecuteInterface(FExecuteIndex, dcBegin)) SetExecuteState(2);
      break;
    case 2:
      FSaveAbort = false;
      if (FRMAFlag) {
        GetDataItemsRMA();
        SetExecuteState(3);
      } else {
        CollectItems();
      }
      break;
    case 3:
      if (!ExecuteDataItem(FExecuteIndex, dcGetData)) SetExecuteState(4);
      break;
    case 4:
      // An item whose data could not be read refuses the save: nothing half-filled is
      // written.
      if (!FSaveAbort) SaveToFile();
      SetExecuteState(StepEnd);
      if (SaveAllUserFlag) {
        SaveAllUserFlag = false;
        FOwner->SetStrVar(u"UserName", TempUserString);
      }
      break;
    default:
      if (!ExecuteInterface(FExecuteIndex, dcEnd)) EndSave();
      break;
  }
}

void TModuleService::EndSave() {
  FExecuteCommand = ecIdle;
  const bool success = !FSaveAbort && !FExecuteFailed;
  if (FAdvSaveFlag) {
    HideConfigLogWindow(std::exchange(FLogWindowId, nullptr));
    FAdvSaveFlag = false;
  }
  if (EndOfSaveFeedback) {
    EndOfSaveFeedback = false;
    if (const TConfigFeedback respond = std::exchange(FOnEndOfSaveFeedback, nullptr)) respond(FOwner, success);
  }
  FServiceProvider.NotifyCurrentClient(this);
  if (DataReady) DataReady(this);
}

void TModuleService::LoadStep() {
  auto* status = FOwner->Sibling<TStatusService>("StatusService");
  if (std::exchange(FLoadCancelled, false) && FExecuteState != StepEnd &&
      (FExecuteState != StepPut || FExecuteIndex < GetDataItemCount()))
    return EndLoadEarly("The load was cancelled.");
  switch (FExecuteState) {
    case 0:
      FImportAborted = false;
      FLoadEnd.clear();
      FNotLoaded.clear();
      FPutStarted = false;
      FLogWindowId = ShowConfigLogWindow(u"Load", [this] { LogWindowCancel(); });
      SetExecuteState(1);
      break;
    case 1:
      if (!ExecuteInterface(FExecuteIndex, dcBegin)) SetExecuteState(2);
      break;
    case 2:
      ImportWarnings().Clear();
      // Read and checked once this step has ended: the checks ask (the password, the
      // trees, the stop), and a question must not hold the scheduler, nor a log-out.
      ExecuteControl().Wait(this);
      AskOutsideStep(
          this,
          [this] {
            return RunOrFail([this] {
              if (FDictFlag)
                LoadFromDict(FDataDict.get());
              else
                LoadFromFile();
            });
          },
          [this](bool Done) { GoOn(Done ? 3 : StepEnd); });
      break;
    case 3:
      if (ExecuteDataItem(FExecuteIndex, dcPrepareImport)) break;
      // Every item is read and checked before the drive is touched: a refused load
      // neither stops the drive nor writes anything.
      if (FStopRequest && status && !FImportAborted) {
        status->StopDevice();
        FStopDeadline.Start(StopTimeout);
        SetExecuteState(StepWaitStop);
      } else {
        SetExecuteState(StepPut);
      }
      break;
    case StepPut:
      if (ExecuteDataItem(FExecuteIndex, dcPutData))
        FPutStarted = true;
      else
        SetExecuteState(StepEnd);
      break;
    case StepWaitStop:
      if (!status->GetRunning())
        SetExecuteState(StepPut);
      else if (FStopDeadline.Expired())
        EndLoadEarly("The drive did not stop.");
      break;
    default:
      if (!ExecuteInterface(FExecuteIndex, dcEnd)) EndLoad();
      break;
  }
}

void TModuleService::EndLoadEarly(const AnsiString& Why) {
  FLoadEnd = Why;
  FImportAborted = true;
  SetExecuteState(StepEnd);
}

AnsiString TModuleService::LoadFailureText() const {
  AnsiString text = "Error by configuration download!";
  if (!FLoadEnd.empty()) text += "\r" + FLoadEnd;
  for (std::size_t i = 0; i < std::min(FNotLoaded.size(), NotLoadedNamed); ++i) text += "\r" + FNotLoaded[i];
  if (FNotLoaded.size() > NotLoadedNamed)
    text += Format("\r... and %d more, each named in the import log %s.",
                   static_cast<int>(FNotLoaded.size() - NotLoadedNamed), ImportWarnings().FileName());
  return text + (FPutStarted ? "\rThe drive holds part of the configuration."
                             : "\rThe drive holds its previous configuration.");
}

void TModuleService::EndLoad() {
  FExecuteCommand = ecIdle;
  HideConfigLogWindow(std::exchange(FLogWindowId, nullptr));
  FServiceProvider.NotifyCurrentClient(this);
  ImportWarnings().SetFileName(FFileName);
  ImportWarnings().SaveWarnings(false);
  const bool feedback = EndOfLoadFeedback;
  EndOfLoadFeedback = false;
  const TConfigFeedback respond = feedback ? std::exchange(FOnEndOfLoadFeedback, nullptr) : nullptr;
  if (FImportAborted || FExecuteFailed || !FNotLoaded.empty()) {
    ApplicationState().ImportSuccessFlag = false;
    FImportAborted = false;
    const AnsiString text = LoadFailureText();
    LogError(text);
    // The boxes are shown once this step has ended: a log-out may come while they are open.
    if (!feedback) {
      const WideString told = AnsiToWide(text);
      AskOutsideStep(
          this, [told] { return MessageDlg(told, mtInformation, MsgDlgButton(mbOK)); },
          [](TModalResult) { SetLoadFinished(); });
    } else if (respond) {
      respond(FOwner, false);
    }
    return;
  }
  const auto finish = [this, feedback, respond](bool Told) {
    if (Told || !feedback) SetLoadFinished();
    if (respond) respond(FOwner, true);
  };
  if (ImportWarnings().MsgCount() == 0) return finish(false);
  const WideString log = AnsiToWide(ImportWarnings().FileName());
  AskOutsideStep(
      this,
      [log] {
        ShowImportLogBox(log);
        return true;
      },
      finish);
}

// ---- Interface-name list and items ----

void TModuleService::FillLists(std::vector<TDevice*>& DeviceList) {
  FIntNameList.clear();
  ApplicationState().FillDeviceList();
  DeviceList.push_back(FOwner);
  for (TDataInterface* interface : FInterfaceList)
    if (!InterfaceListed(interface))
      FIntNameList.push_back({FOwner->GetDeviceLabel() + interface->Caption(), interface});
}

void TModuleService::TransferIntNameList(const TIntNameList& NewIntNameList) {
  const AnsiString label = FOwner->GetDeviceLabel();
  FIntNameList.clear();
  for (const TIntNameEntry& entry : NewIntNameList)
    if (entry.Name.starts_with(label)) FIntNameList.push_back(entry);
}

bool TModuleService::InterfaceListed(TDataInterface* Interface) const {
  const AnsiString name = FOwner->GetDeviceLabel() + Interface->Caption();
  return std::any_of(FIntNameList.begin(), FIntNameList.end(),
                     [&](const TIntNameEntry& Entry) { return Entry.Name == name; });
}

void TModuleService::GetDataItemsRMA() {
  ClearDataItems();
  for (TDataInterface* interface : FInterfaceList)
    for (int i = 0; i < interface->GetDataCount(); ++i) {
      auto item = std::make_unique<TDataItem>();
      item->CreateDataDict();
      interface->GetDataInfo(i, item.get());
      AddDataItem(std::move(item));
      interface->AddToImpExpList("TRUE");
    }
}

void TModuleService::CollectItems() {
  ClearDataItems();
  // The step comes again once the variables are read.
  if (FOwner->DeviceType() == dtOnline && !FSaveFlag && PreReadVariables()) return;
  FSaveFlag = false;
  // Collected once this step has ended: the collection asks (what to export, whether to
  // save a changed table), and a question must not hold the scheduler, nor a log-out.
  ExecuteControl().Wait(this);
  AskOutsideStep(
      this, [this] { return RunOrFail([this] { GetDataItems(); }); },
      [this](bool Done) { GoOn(FSaveAbort || !Done ? StepEnd : 3); });
}

void TModuleService::GoOn(int State) {
  SetExecuteState(State);
  RestartTask();
}

void TModuleService::GetDataItems() {
  if (SaveAllFlag) {
    // A save of everything that nobody gave a selection (a script's) takes every
    // interface; an empty list would save an empty configuration as a success.
    if (FIntNameList.empty()) {
      std::vector<TDevice*> devices;
      FillLists(devices);
    }
    for (TDataInterface* interface : FInterfaceList) {
      if (!InterfaceListed(interface)) continue;
      for (int i = 0; i < interface->GetDataCount(); ++i)
        if (!CollectItem(interface, i)) return;
    }
    return;
  }
  if (FAdvSaveFlag) {
    std::vector<TDevice*> devices;
    FillLists(devices);
    const auto selected = TLookAgain(this).Run([&] { return SelectExportItems(FIntNameList, devices); });
    if (!selected) return;
    if (*selected != mrOk) {
      FSaveAbort = true;
      return;
    }
  }
  if (FOwner->DeviceType() == dtOnline || FOwner->DeviceType() == dtConnectionLost) AddVariablesEntry();
  for (TDataInterface* interface : FInterfaceList) {
    if (!InterfaceListed(interface)) continue;
    for (int i = 0; i < interface->GetDataCount(); ++i)
      if (interface->GetImpExpDataAt(i) && !CollectItem(interface, i)) return;
  }
}

bool TModuleService::PreReadVariables() {
  auto* reader = FOwner->Sibling<TVariableReadService>("VariableService");
  if (!reader) return false;
  if (reader->UpdateRunning()) {
    // The variable service restarts the task when its update ends.
    ExecuteControl().Wait(this);
    FReadFlag = true;
    return true;
  }
  FReadFlag = false;
  reader->PrepareValueRequest();
  if (auto* variables = FOwner->Sibling<TConfigurationVariables>("VariableService")) {
    variables->RequestVariableRead(SavedVariable);
    variables->RequestVariableRead(SavedVariable2);
  }
  reader->ExecuteValueRequest();
  FSaveFlag = true;
  // The items are collected once the read is in: the variable service restarts the task
  // when its pass ends.
  ExecuteControl().Wait(this);
  return true;
}

void TModuleService::AddVariablesEntry() {
  // The variables' own interface, wherever the profile put it among the others.
  TDataInterface* variables = GetInterfaceForType(u"Variables");
  if (FIntNameList.empty() || !variables || InterfaceListed(variables)) return;
  FIntNameList.push_back({FOwner->GetDeviceLabel() + variables->Caption(), variables});
  const auto* lookup = FOwner->Sibling<TConfigurationVariables>("VariableService");
  const AnsiString section = lookup ? lookup->SectionOfVariable(SavedVariable) : AnsiString();
  const int count = std::min(variables->GetDataCount(), variables->ImpExpCount());
  for (int i = 0; i < count; ++i) {
    TDataItem scratch;
    scratch.CreateDataDict();
    variables->GetDataInfo(i, &scratch);
    if (WideToAnsi(scratch.GetDataName()) != section) variables->SetImpExpDataAt(i, false);
  }
}

// The save ends; the box comes last, as the service may go while it is open.
bool TModuleService::SaveRefused(const WideString& Why) {
  FSaveAbort = true;
  ShowMessage(Why);
  return false;
}

bool TModuleService::CollectItem(TDataInterface* Interface, int Index) {
  if (Interface->Caption() == "Curves") {
    const auto* curves = FOwner->Sibling<TCurveConfiguration>("CurveService");
    if (curves && Index >= curves->GetHelpCurveCount()) {
      const auto* status = FOwner->Sibling<TStatusService>("StatusService");
      if (status && status->GetOnline()) {
        if (!curves->DownloadDone()) {
          FOwner->SetDataDict(nullptr);
          return SaveRefused(
              u"The curves in the download window are not downloaded in the drive!\rDownload the curves into the drive "
              u"before you export the configuration!");
        }
      } else if (curves->DuplicateCurveIDs()) {
        return SaveRefused(
            u"Curve ID must be unique. One or more IDs are used more than once in the download window!\rPlease give "
            u"correct IDs or remove not used curves before you export the configuration!");
      }
    }
  } else if (Interface->Caption() == "Command Table") {
    if (auto* table = FOwner->Sibling<TCommandTableCheck>("CommandTableService")) {
      const auto saved = TLookAgain(this).Run([table] { return table->SaveAbortCheck(); });
      if (!saved) return false;
      if (!*saved) FSaveAbort = true;
    }
  }
  if (FSaveAbort) return false;
  auto item = std::make_unique<TDataItem>();
  item->CreateDataDict();
  Interface->GetDataInfo(Index, item.get());
  AddDataItem(std::move(item));
  return true;
}

}  // namespace vt
