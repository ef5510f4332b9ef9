// The command table service; see CommandTableService.h.
#include "controlpanel/CommandTableService.h"

#include <array>
#include <utility>

#include "controlpanel/ControlPanelManagers.h"
#include "controlpanel/ControlPanelService.h"
#include "devices/Device.h"
#include "devices/DeviceManager.h"
#include "devices/ModelTree.h"
#include "devices/services/ModuleService.h"
#include "devices/services/StatusService.h"
#include "parameters/service/ParameterService.h"
#include "parameters/units/UnitService.h"
#include "platform/Dialogs.h"
#include "platform/Exceptions.h"
#include "runtime/diagnostics/DebugLog.h"
#include "runtime/objects/AskOutsideStep.h"
#include "runtime/settings/Translations.h"
#include "runtime/tasks/ExecuteControls.h"
#include "sl/interpreter/ScriptTask.h"
#include "sl/storage/StorageManager.h"
#include "sl/values/Scalars.h"
#include "variables/VariableService.h"

namespace vt {

namespace {

// Moves a drive's command table between PC and drive by running archive scripts, and carries the
// table in configurations. Upload, Download and StartUp set WorkState and signal the work task;
// Execute then has StartTransfer load the script, push its parameters and run it.
// ScriptTaskResponse passes the result to UploadDone, DownloadDone or TransferFailed, and these
// end in TransferEnded, which closes the update bracket and stops a service whose logout waited.
// WorkState admits one transfer at a time: a request is refused unless it is wsCTReady. The data
// interface uses Download at the end of a load and holds the configuration job until the response
// arrives.
constexpr const char* ReaderScript = "archive://Archives\\CommandTable\\CommandTableReader.sct";
constexpr const char* WriterScript = "archive://Archives\\CommandTable\\CommandTableWriter.sct";
constexpr const char* ScriptName = "CTBS";
constexpr const char* TypeName = "Command Table";
// Start-up compares this with the device's profile name, both in upper case; on a match an online
// drive starts without the upload of its table.
constexpr const char* InstallProfileName = "VorlixInstallAndConfigure";
// The user level USER may read and write the table.
constexpr std::int32_t TablePermission = 3;

std::u16string Text(std::u16string_view Keyword) { return GetInfoSysText(Keyword); }

}  // namespace

TCommandTableService::TCommandTableService(TDevice* AOwner, TSLDictionary* AProfDict)
    : TDeviceService(AOwner, AProfDict), WorkTask("CommandTableSrv") {
  FMinReadPermission = TablePermission;
  FMinWritePermission = TablePermission;
  // The class has three bases, so the cast makes sure that the node holds the address of the
  // TDeviceService part.
  FModel = AOwner->Model()->Owner()->NewItem(TModelData(static_cast<TDeviceService*>(this)));
  FModel->SetCaption(FCaption);
  FModel->SetVisible(true);
  FModel->SetImageIndex(ImageIndex);
  FModel->View = CommandTableManager ? CommandTableManager->ModelView() : nullptr;
  FOwner->Model()->AddChild(FModel);
  WorkTask.OnExecute = [this](TMxTask* Sender) { Execute(Sender); };
  WorkTask.Start();
  FDataInterface = std::make_unique<TCTDataInterface>(this);
  FDataInterface->SetCaption(TypeName);
  FDataInterface->SetImageIndex(ImageIndex);
}

TCommandTableService::~TCommandTableService() {
  // The script task may still exist with its handler bound to this object; clearing the handler
  // keeps its end from reaching a service that is being destroyed.
  if (ScriptTask) ScriptTask->OnFinished = nullptr;
  // Stop may have taken the node out of the tree already, so the parent can be null here. The
  // service's own hold on the node ends with the Release below.
  if (TModelItem* parent = FModel->Parent()) parent->RemoveChild(FModel);
  FModel->Release();
}

TDataInterface* TCommandTableService::DataInterface() const { return FDataInterface.get(); }

bool TCommandTableService::Online() const {
  // FStatusService stays null until FindSiblings has run; until then the service counts as
  // offline.
  return FOwner->DeviceType() == dtOnline && FStatusService && FStatusService->GetOnline();
}

TCommandTable::TDrive TCommandTableService::Drive() const {
  return {FUnitService, FParameterService, FVariableService, FOwner->SaveSelected};
}

void TCommandTableService::MarkDeviceModified() { FOwner->ModifiedFlag = true; }

std::int64_t TCommandTableService::DefaultRawValue(const TMotionCmdPar& Par) const {
  return FUnitService->GetUnitWithUUID(Par.FUUID).ValStrToInt(Par.FDefaultValueStr, usSI);
}

// ---- Start-up ----

bool TCommandTableService::FindSiblings() {
  // All six pointers are stored before the check, so a failed start may leave some set and others
  // null. The first null one is named in the log, and StartUp goes to dsError.
  FModuleService = FOwner->Sibling<TModuleService>("ModuleService");
  FUnitService = FOwner->Sibling<TUnitService>("UnitService");
  FStatusService = FOwner->Sibling<TStatusService>("StatusService");
  FParameterService = FOwner->Sibling<TParameterService>("ParameterService");
  FVariableService = FOwner->Sibling<TVariableService>("VariableService");
  FControlPanelService = FOwner->Sibling<TControlPanelService>("ControlPanelService");
  const std::pair<const void*, const char*> siblings[] = {
      {FModuleService, "module service"},       {FUnitService, "unit service"},
      {FStatusService, "status service"},       {FParameterService, "parameter service"},
      {FVariableService, "variable service"},   {FControlPanelService, "Control Panel Service"}};
  for (const auto& [service, name] : siblings) {
    if (service) continue;
    LogError(std::string("couldn't start Command Table service: ") + name + " does not exist");
    return false;
  }
  return true;
}

bool TCommandTableService::SiblingsStarted() const {
  for (const TDeviceService* service : Siblings())
    if (service->ServiceStatus() != dsStarted) return false;
  return true;
}

// A sibling that will never start (failed or off for the drive) would keep the device
// waiting for this service without end.
bool TCommandTableService::SiblingFailed() const {
  for (const TDeviceService* service : Siblings())
    if (service->ServiceStatus() == dsError || service->ServiceStatus() == dsDisabled) {
      LogError("couldn't start Command Table service: " + std::string(service->ClassName()) + " did not start");
      return true;
    }
  return false;
}

// The module service is left out because StartUp waits for it separately, before asking it whether
// this service is active.
std::array<const TDeviceService*, 5> TCommandTableService::Siblings() const {
  return {FUnitService, FStatusService, FVariableService, FControlPanelService, FParameterService};
}

// Works in steps over several calls: the one from dsStopped only looks up the siblings and moves
// to dsStarting, and later ones return unchanged until the module service and then the other
// siblings have started. The last step sets dsStarted, or sets Wait and begins an upload; then
// UploadDone or TransferFailed sets the final status.
void TCommandTableService::StartUp(bool& Wait) {
  if (FServiceStatus == dsStopped) return SetServiceStatus(FindSiblings() ? dsStarting : dsError);
  if (FServiceStatus != dsStarting || FModuleService->ServiceStatus() != dsStarted) return;
  const bool online = FOwner->DeviceType() == dtOnline;
  // A service that is not active, or an online drive without instance 0, ends as dsDisabled with
  // its node hidden. This is decided before the sibling checks, so an unused service does not
  // report a sibling's failure.
  if (!FModuleService->IsServiceActive(FName, true) || (online && !FStatusService->GetInstancePresent(0))) {
    WorkState = wsCTReady;
    Hide();
    return SetServiceStatus(dsDisabled);
  }
  if (!GetHasReadPermission() && !GetHasWritePermission()) Hide();
  // Failure is tested before readiness: with one sibling in dsError and another still starting,
  // the readiness test alone would return on every call.
  if (SiblingFailed()) return SetServiceStatus(dsError);
  if (!SiblingsStarted()) return;
  // The table needs the control panel's catalogue and the module service's entry count, so it can
  // be set up only after the siblings have started.
  InitCommandTableArray(FControlPanelService->Catalogue(), FModuleService->NumOfCmdTabEntries());
  WorkState = wsCTReady;
  // The exchange returns the old flag, so a service that is stopped and started again registers
  // its interface only once.
  if (!std::exchange(FDataInterfaceRegistered, true)) FModuleService->RegisterDataInterface(FDataInterface.get());
  // The status stays dsStarting during this upload, which is how UploadDone and TransferFailed
  // tell a start-up upload from a later one.
  if (online && UpperCaseAnsi(FOwner->ProfileName()) != UpperCaseAnsi(InstallProfileName)) {
    Wait = true;
    WorkState = wsCTUpload;
    FTransfer.Begin();
    return Wake();
  }
  SetServiceStatus(dsStarted);
}

// A transfer that runs is stopped after the chunk on its way, and its end stops the
// service (its script still reaches the service until then): the logout waits for no
// more, and nothing tells the device to step on but that end.
void TCommandTableService::ShutDown(bool& Wait) {
  if (FServiceStatus == dsStopped) return;
  if (WorkState == wsCTUpload || WorkState == wsCTDownload) {
    Wait = true;
    // The status is left unchanged here; TransferEnded calls Stop once the transfer is over and
    // LogoutWaits reports the pending logout.
    FTransfer.StopForLogout(ScriptTask.get());
    return;
  }
  Wait = false;
  Stop();
}

void TCommandTableService::Stop() {
  if (TModelItem* parent = FModel->Parent()) parent->RemoveChild(FModel);
  SetServiceStatus(dsStopped);
}

void TCommandTableService::Hide() { FModel->SetVisible(false); }

// ---- Requests ----

void TCommandTableService::Upload(bool Debug) {
  if (WorkState != wsCTReady) return;
  DebugMode = Debug;
  // The state is set before the wake, because Execute looks at WorkState to decide whether there
  // is work.
  WorkState = wsCTUpload;
  FTransfer.Begin();
  Wake();
}

// A caller that waits for the response gets it also while another transfer runs, so
// that a configuration load never waits without end.
void TCommandTableService::Download(bool Debug, TCTDownloadResponse Resp) {
  if (WorkState != wsCTReady) {
    if (Resp) {
      // The import is flagged before the response runs, so the flag is already visible inside it.
      // FModuleService is still null if the siblings were never looked up.
      if (FModuleService) FModuleService->SetImportAborted(true);
      Resp(this);
    }
    return;
  }
  DebugMode = Debug;
  WorkState = wsCTDownload;
  FTransfer.Begin();
  FResp = std::move(Resp);
  Wake();
}

bool TCommandTableService::DeleteTable() {
  if (WorkState != wsCTReady) return false;
  BeginUpdate();
  try {
    // Entries count from 1, so the last one is GetMaxNumOfEntries() itself. If a deletion raises,
    // the catch closes the update before passing the exception on.
    for (int n = 1; n <= GetMaxNumOfEntries(); ++n) DeleteTableEntry(n);
  } catch (...) {
    EndOfUpdate();
    throw;
  }
  EndOfUpdate();
  return true;
}

bool TCommandTableService::SaveAbortCheck() {
  // Only an online table that differs from the drive's leads to the question; any answer but yes
  // returns false.
  if (!Online() || !Modified()) return true;
  return MessageDlg(Text(u"DownloadModifiedTableBeforeExport"), mtWarning, MsgDlgButton(mbYes) | MsgDlgButton(mbAbort),
                    mbAbort) == mrYes;
}

void TCommandTableService::TellRefused(const std::string& Text) {
  // The text is converted and kept in the closure, because the caller's string may be gone when
  // the box opens. The answer is ignored.
  AskOutsideStep(
      this, [told = Utf8ToWide(Text)] { return MessageDlg(told, mtError, MsgDlgButton(mbOK)); }, [](TModalResult) {});
}

void TCommandTableService::CancelDownload() {
  // An upload is left running. A stopped download arrives in TransferFailed, which tells it from a
  // real failure by FTransfer.Stopped().
  if (WorkState == wsCTDownload) FTransfer.Stop(ScriptTask.get());
}

void TCommandTableService::CallResponse() {
  // The response is moved out before the call, so it runs at most once, and a download started
  // from inside it can store its own response without losing it here.
  if (TCTDownloadResponse resp = std::exchange(FResp, nullptr)) resp(this);
}

// ---- The work task ----

void TCommandTableService::Execute(TMxTask* Sender) {
  WorkSignal.SetReady(false);
  Sender->WaitFor(&WorkSignal, MxNoTimeout);
  // The signal only says that something changed; WorkState decides what to do. TransferEnded wakes
  // the task too, and with wsCTReady nothing starts.
  if (WorkState == wsCTUpload || WorkState == wsCTDownload) StartTransfer();
}

void TCommandTableService::StartTransfer() {
  // Opened before the try, so that TransferFailed finds a bracket to close whichever step below
  // raises: saving the table, loading the script or starting it.
  BeginTransferBracket();
  try {
    if (WorkState == wsCTUpload) {
      PrepareScript(ReaderScript);
      // Parameters are pushed without names, so their order is the contract with the script. The
      // writer's order below differs: the erase setting comes first, and the transfer dictionary
      // takes the place of type and version.
      ScriptTask->PushParameter(MakeRef<TSLLongint>(FModuleService->NumOfCmdTabEntries()).get());
      ScriptTask->PushParameter(MakeRef<TSLLongint>(FModuleService->StartAddrOfCmdTabEntries()).get());
      ScriptTask->PushParameter(MakeRef<TSLString>(AnsiToWide(FOwner->Name())).get());
      ScriptTask->PushParameter(MakeRef<TSLString>(u"Command Table").get());
      ScriptTask->PushParameter(MakeRef<TSLLongint>(TransferVersion).get());
    } else {
      // InfoDict and DataDict have the same layout that UploadDone expects in the reader's result,
      // so a change here has to be made there too.
      auto transfer = MakeRef<TSLDictionary>();
      auto info = MakeRef<TSLDictionary>();
      info->SetStrWithName(u"Type", u"Command Table");
      info->SetIntWithName(u"Version", TransferVersion);
      auto data = MakeRef<TSLDictionary>();
      SaveTableToDict(*data);
      transfer->AddObject(u"InfoDict", info.get());
      transfer->AddObject(u"DataDict", data.get());
      PrepareScript(WriterScript);
      ScriptTask->PushParameter(MakeRef<TSLLongint>(FModuleService->CmdTabEraseFlash()).get());
      ScriptTask->PushParameter(MakeRef<TSLLongint>(FModuleService->NumOfCmdTabEntries()).get());
      ScriptTask->PushParameter(MakeRef<TSLLongint>(FModuleService->StartAddrOfCmdTabEntries()).get());
      ScriptTask->PushParameter(MakeRef<TSLString>(AnsiToWide(FOwner->Name())).get());
      ScriptTask->PushParameter(transfer.get());
    }
    ScriptTask->Start();
  } catch (...) {
    TransferFailed(CurrentExceptionText());
  }
}

void TCommandTableService::PrepareScript(const char* Script) {
  TheStorageManager().LoadServiceScript(ScriptTask, Script, ScriptName, DebugMode,
                                        [this](TScriptTaskInterface* Sender) { ScriptTaskResponse(Sender); });
  // Follow needs the task that the load has just put into ScriptTask, and StartTransfer starts
  // that task only after this returns.
  FTransfer.Follow(*ScriptTask);
}

void TCommandTableService::ScriptTaskResponse(TScriptTaskInterface* Sender) {
  // An end that arrives when no transfer is under way is ignored, so a transfer already closed is
  // not ended a second time.
  if (WorkState != wsCTUpload && WorkState != wsCTDownload) return;
  if (Sender->Result != 0) return TransferFailed(Sender->GetErrorMsg());
  // A result of the wrong shape raises in UploadDone while WorkState is still wsCTUpload, so it is
  // handled as a failed upload.
  try {
    if (WorkState == wsCTUpload) return UploadDone(*Sender);
    DownloadDone();
  } catch (...) {
    TransferFailed(CurrentExceptionText());
  }
}

// A table of another version is named to the user and left on the drive; one without
// the transfer's info is none at all.
void TCommandTableService::UploadDone(TScriptTaskInterface& Sender) {
  // Held for the whole method, since dict and info point into the result.
  TRef<TSLObject> result(Sender.PopResult());
  const auto* dict = As<TSLDictionary>(result.get());
  const auto* info =
      dict && dict->NameExists(u"InfoDict") ? As<TSLDictionary>(dict->GetObjWithName(u"InfoDict")) : nullptr;
  if (info && info->NameExists(u"Type") && info->GetStrWithName(u"Type") == u"Command Table") {
    const std::int64_t version = info->GetIntWithName(u"Version");
    if (version == TransferVersion)
      LoadTableFromDict(*CheckedCast<TSLDictionary>(dict->GetObjWithName(u"DataDict")));
    // Cleared for a refused version as well: with version 2 on the drive nothing is loaded, the
    // user is told, and the service still starts. A result without valid info skips this block and
    // leaves table and flag as they were.
    SetModified(false);
    if (version != TransferVersion)
      TellRefused("There is a Command Table Object on the Drive. But Object Version is not compatible!\r\r"
                  "Version on the drive: " +
                  std::to_string(version) + "\rExpected Version : 1 (or older)");
  }
  WorkState = wsCTReady;
  if (FServiceStatus == dsStarting) SetServiceStatus(dsStarted);
  ClearMultiSelection();
  TransferEnded();
}

void TCommandTableService::DownloadDone() {
  // Ready comes first, because a transfer asked for inside the response would be refused
  // otherwise.
  WorkState = wsCTReady;
  SetModified(false);
  CallResponse();
  TransferEnded();
}

// A script that failed, or could not be opened or started: the table on the PC stays,
// the service is idle again, a start-up upload leaves it in error and the device goes on.
// The user hears of a failure, and of a download he cancelled what the drive may hold;
// not of a transfer he logged out under; told once the job's step has ended.
void TCommandTableService::TransferFailed(const AnsiString& Message) {
  // Read before WorkState is reset below, after which a download could no longer be told from an
  // upload.
  const bool download = WorkState == wsCTDownload;
  const bool cancelled = FTransfer.Stopped(), logout = FTransfer.LoggingOut() || DeviceGoing();
  if (cancelled)
    LogInfo(std::string(ClassName()) + ": " + (download ? "download" : "upload") + " cancelled");
  else
    LogError(std::string(ClassName()) + ": " + (download ? "download" : "upload") + " failed: " + Message);
  WorkState = wsCTReady;
  if (download) {
    // Flagged before CallResponse, so that the waiting caller can already see the abort when it
    // continues.
    FModuleService->SetImportAborted(true);
    CallResponse();
  } else if (FServiceStatus == dsStarting) {
    SetServiceStatus(dsError);
  }
  TransferEnded();
  if (logout) return;
  // A cancelled upload matches neither branch and ends without a message.
  if (!cancelled)
    ShowMessage(AnsiToWide(Message + " Script aborted!"));
  else if (download)
    ShowMessage(u"Download cancelled; the working memory of the drive may hold part of the new command table, its "
                u"flash the old or the new one.");
}

void TCommandTableService::BeginTransferBracket() {
  // The exchange lets a second call pass without opening another bracket, which the single
  // EndTransferBracket would leave open.
  if (!std::exchange(FTransferOpen, true)) BeginUpdate();
}
void TCommandTableService::EndTransferBracket() {
  if (std::exchange(FTransferOpen, false)) EndOfUpdate();
}

void TCommandTableService::TransferEnded() {
  EndTransferBracket();
  Wake();
  if (FTransfer.LogoutWaits()) Stop();
}

// ---- The data interface ----

void TCTDataInterface::GetDataInfo(int, TDataItem* ADataItem) {
  ADataItem->SetTypeName(u"Command Table");
  ADataItem->SetVersion(TCommandTableService::TransferVersion);
  ADataItem->SetDataName(u"Command Table");
  ADataItem->SetDataPath(u"Command Table");
}

// The update opened at dcBegin stays open across the other commands until Finish closes it, which
// is after the download if there is one.
void TCTDataInterface::Execute(TExecuteControl* ExecCtrl) {
  SetCurrentExecCtrl(ExecCtrl);
  switch (ExecCtrl->Command()) {
    case dcBegin:
      TableToDownloadFound = false;
      return FOwner->BeginUpdate();
    case dcGetData: {
      auto data = MakeRef<TSLDictionary>();
      FOwner->SaveTableToDict(*data);
      TSLDictionary& item = *static_cast<TDataItem*>(ExecCtrl->Data())->DataDict();
      if (item.NameExists(u"Data")) item.RemoveObject(u"Data");
      return item.AddObject(u"Data", data.get());
    }
    case dcPutData: {
      const TDataItem& item = *static_cast<TDataItem*>(ExecCtrl->Data());
      FOwner->LoadTableFromDict(*CheckedCast<TSLDictionary>(item.DataDict()->GetObjWithName(u"Data")));
      // Set only after the load has succeeded: if the cast or the load raises, Finish finds no
      // table and writes nothing to the drive.
      TableToDownloadFound = true;
      // The table now counts as differing from the drive's; on an online drive DownloadDone clears
      // the flag again.
      FOwner->SetModified(true);
      FOwner->FSelectedTableEntry = 1;
      return ExecCtrl->SetStatus(0);
    }
    case dcEnd: return Finish(*ExecCtrl);
    default: return;
  }
}

void TCTDataInterface::Finish(TExecuteControl& ExecCtrl) {
  // Status 1 marks the second pass, after the download's response has continued the job; the first
  // pass set it below.
  if (ExecCtrl.Status() == 1) {
    ExecCtrl.SetStatus(0);
    return FOwner->EndOfUpdate();
  }
  if (ExecCtrl.Status() != 0) return;
  if (TableToDownloadFound && FOwner->Online()) {
    // Wait and status 1 have to be set before Download, because a refused download calls the
    // response at once, from inside the call, and the job must be waiting by then.
    ExecCtrl.Wait(this);
    ExecCtrl.SetStatus(1);
    return FOwner->Download(false, [this](void*) { ExecuteSetData(); });
  }
  FOwner->EndOfUpdate();
}

void TCTDataInterface::ExecuteSetData() {
  // With no current control there is no job left to continue.
  if (TExecuteControl* control = CurrentExecCtrl()) control->Continue(this);
}

}  // namespace vt
