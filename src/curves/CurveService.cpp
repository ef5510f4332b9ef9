// The curve service; see CurveService.h.
#include "curves/CurveService.h"

#include <algorithm>
#include <map>

#include "comm/client/BasicTalkService.h"
#include "curves/Curve.h"
#include "curves/CurveDataInterface.h"
#include "curves/CurveLimits.h"
#include "curves/CurveManager.h"
#include "curves/CurveRawData.h"
#include "curves/CurveWizardWindow.h"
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
#include "runtime/settings/Translations.h"
#include "sl/interpreter/ScriptTask.h"
#include "sl/storage/StorageManager.h"
#include "sl/values/CheckedInt.h"
#include "sl/values/Scalars.h"

namespace vt {

namespace {

template <class List>
TCurve* CurveAt(const List& Curves, int Index) {
  if (Index < 0 || static_cast<std::size_t>(Index) >= Curves.size()) return nullptr;
  return Curves[static_cast<std::size_t>(Index)].get();
}

template <class List>
auto Find(List& Curves, const TCurve* Curve) {
  return std::find_if(Curves.begin(), Curves.end(), [&](const auto& C) { return C.get() == Curve; });
}

std::int64_t CurveBytes(const TCurve& Curve) {
  return Curve.GetDataOffset() + Curve.GetNoOfSetPoints() * Curve.GetDataTypeSize();
}

// The writer begins each curve on a whole 4-byte word of the block and fills the last one
// up to a whole word.
std::int64_t WordAligned(std::int64_t Bytes) { return (Bytes + 3) / 4 * 4; }

AnsiString Text(std::u16string_view Keyword) { return WideToAnsi(GetInfoSysText(Keyword)); }

}  // namespace

TCurveService::TCurveService(TDevice* AOwner, TSLDictionary* AProfDict)
    : TDeviceService(AOwner, AProfDict),
      FMaxCurveID(DefaultMaxCurveID),
      FServiceProvider(this, "Curve Service"),
      WorkTask(CurveTaskCaption) {
  FMinReadPermission = CurvePermission;
  FMinWritePermission = CurvePermission;
  FModel = AOwner->Model()->Owner()->NewItem(TModelData(static_cast<TDeviceService*>(this)));
  FModel->SetCaption(FCaption);
  FModel->SetVisible(AProfDict && AProfDict->NameExists(u"Visible") && AProfDict->GetBoolWithName(u"Visible"));
  FModel->SetImageIndex(CurveServiceImage);
  FModel->View = CurveManager ? CurveManager->ModelView() : nullptr;
  FOwner->Model()->AddChild(FModel);
  WorkTask.OnExecute = [this](TMxTask* Sender) { Execute(Sender); };
  WorkTask.Start();
  FDataInterface = std::make_unique<TCurveDataInterface>(this);
  FDataInterface->SetCaption("Curves");
  FDataInterface->SetImageIndex(CurveServiceImage);
}

// The curves go before the tree entry that holds theirs.
TCurveService::~TCurveService() {
  if (ScriptTask) ScriptTask->OnFinished = nullptr;
  HelpCurvesList.clear();
  DownloadCurvesList.clear();
  if (TModelItem* parent = FModel->Parent()) parent->RemoveChild(FModel);
  FModel->Release();
}

bool TCurveService::Online() const {
  return FOwner->DeviceType() == dtOnline && FStatusService && FStatusService->GetOnline();
}

// ---- Start-up ----

bool TCurveService::FindSiblings() {
  FModuleService = FOwner->Sibling<TModuleService>("ModuleService");
  FParameterService = FOwner->Sibling<TParameterService>("ParameterService");
  FUnitService = FOwner->Sibling<TUnitService>("UnitService");
  FStatusService = FOwner->Sibling<TStatusService>("StatusService");
  const std::pair<const void*, const char*> siblings[] = {{FModuleService, "module"},
                                                         {FParameterService, "parameter"},
                                                         {FUnitService, "unit"},
                                                         {FStatusService, "status"}};
  for (const auto& [service, name] : siblings) {
    if (service) continue;
    LogError(std::string("couldn't start data service: ") + name + " service does not exist");
    return false;
  }
  return true;
}

void TCurveService::StartUp(bool& Wait) {
  if (FServiceStatus == dsStopped) return SetServiceStatus(FindSiblings() ? dsStarting : dsError);
  if (FServiceStatus != dsStarting || FModuleService->ServiceStatus() != dsStarted) return;
  const bool online = FOwner->DeviceType() == dtOnline;
  if (!FModuleService->IsServiceActive(FName, true) || (online && !FStatusService->GetInstancePresent(0))) {
    WorkState = wsCurvesReady;
    Hide();
    return SetServiceStatus(dsDisabled);
  }
  if (!GetHasReadPermission() && !GetHasWritePermission()) Hide();
  if (FUnitService->ServiceStatus() != dsStarted || FStatusService->ServiceStatus() != dsStarted) return;
  FMaxCurveID = DriveMaxCurveID();
  if (!std::exchange(FDataInterfaceRegistered, true)) FModuleService->RegisterDataInterface(FDataInterface.get());
  if (online && UpperCaseAnsi(FOwner->ProfileName()) != UpperCaseAnsi(InstallProfileName)) {
    Wait = true;
    WorkState = wsUpload;
    FTransfer.Begin();
    return Wake();
  }
  SetServiceStatus(dsStarted);
}

// A transfer that runs is stopped after the chunk on its way, and its end stops the
// service (its script still reaches the service until then): the logout waits for no
// more, and nothing tells the device to step on but that end.
void TCurveService::ShutDown(bool& Wait) {
  if (FServiceStatus == dsStopped) return;
  if (WorkState != wsCurvesReady) {
    Wait = true;
    FTransfer.StopForLogout(ScriptTask.get());
    return;
  }
  Stop();
}

void TCurveService::Stop() {
  if (TModelItem* parent = FModel->Parent()) parent->RemoveChild(FModel);
  SetServiceStatus(dsStopped);
}

void TCurveService::Hide() { FModel->SetVisible(false); }

// ---- Lists ----

TCurve* TCurveService::GetHelpCurveAtIndex(int Index) const { return CurveAt(HelpCurvesList, Index); }
TCurve* TCurveService::GetDownloadCurveAtIndex(int Index) const { return CurveAt(DownloadCurvesList, Index); }

bool TCurveService::GetDownloadDone() const {
  return std::all_of(DownloadCurvesList.begin(), DownloadCurvesList.end(), [](const auto& C) {
    return C->GetDownloaded() && !C->Changed() && !C->DeleteRequest();
  });
}

bool TCurveService::AreIDUnique() const {
  std::map<std::int32_t, int> uses;
  for (const auto& curve : DownloadCurvesList) {
    const std::int32_t id = curve->GetID();
    if (id >= 1 && id <= FMaxCurveID && ++uses[id] > 1) return false;
  }
  return true;
}

void TCurveService::InsertEdit(std::unique_ptr<TCurve> Curve, int Index) {
  Curve->SetCurveSrv(this);
  Index = std::clamp(Index, 0, GetNumberOfHelpCurves());
  HelpCurvesList.insert(HelpCurvesList.begin() + Index, std::move(Curve));
}

void TCurveService::ShiftEdit(TCurve* Curve, int ToIndex) {
  const auto it = Find(HelpCurvesList, Curve);
  if (it == HelpCurvesList.end()) return;
  std::unique_ptr<TCurve> moved = std::move(*it);
  HelpCurvesList.erase(it);
  ToIndex = std::clamp(ToIndex, 0, GetNumberOfHelpCurves());
  HelpCurvesList.insert(HelpCurvesList.begin() + ToIndex, std::move(moved));
}

void TCurveService::RemoveEdit(TCurve* Curve) {
  if (const auto it = Find(HelpCurvesList, Curve); it != HelpCurvesList.end()) HelpCurvesList.erase(it);
}

void TCurveService::InsertDownload(std::unique_ptr<TCurve> Curve, int Index) {
  Curve->SetCurveSrv(this);
  Index = std::clamp(Index, 0, GetNumberOfDownloadCurves());
  DownloadCurvesList.insert(DownloadCurvesList.begin() + Index, std::move(Curve));
}

void TCurveService::RemoveDownload(TCurve* Curve) {
  const auto it = Find(DownloadCurvesList, Curve);
  if (it == DownloadCurvesList.end()) return;
  if (Curve->GetDownloaded() && Online())
    Curve->SetDeleteRequest(true);
  else
    DownloadCurvesList.erase(it);
}

void TCurveService::SetCurveValues_PVL(TCurveBlocks Blocks) {
  if (!Blocks.Found) return;
  BeginProvider();
  HelpCurvesList = std::move(Blocks.Help);
  DownloadCurvesList = std::move(Blocks.Download);
  EndProvider();
}

void TCurveService::ImportRawData(TCurveBlocks Blocks) {
  SetCurveValues_PVL(std::move(Blocks));
  if (Online()) Download(false, false, nullptr);
}

void TCurveService::ExportRawData(TAtomicFile& File, bool Hex, const std::function<bool(bool, int)>& Chosen) const {
  for (bool download : {false, true}) {
    const auto& list = download ? DownloadCurvesList : HelpCurvesList;
    for (std::size_t i = 0; i < list.size(); ++i)
      if (Chosen(download, static_cast<int>(i))) WriteCurveRawData(*list[i], File, Hex, download);
  }
}

// ---- Brackets: one of each at a time, so that a failure closes only what is open ----

void TCurveService::BeginProvider() {
  if (!std::exchange(FProviderOpen, true)) FServiceProvider.BeginUpdate();
}
void TCurveService::EndProvider() {
  if (std::exchange(FProviderOpen, false)) FServiceProvider.EndOfUpdate();
}
void TCurveService::BeginModel() {
  if (!std::exchange(FModelOpen, true)) FModel->Owner()->BeginUpdate();
}
void TCurveService::EndModel() {
  if (std::exchange(FModelOpen, false)) FModel->Owner()->EndOfUpdate();
}

// ---- Transfers ----

void TCurveService::Upload(bool Debug) {
  if (WorkState != wsCurvesReady) return;
  DebugMode = Debug;
  WorkState = wsUpload;
  FTransfer.Begin();
  Wake();
}

// A caller that waits for the response gets it also while another transfer runs.
void TCurveService::Download(bool Debug, bool OnlyRAMFlag, TCurveDownloadResponse Resp) {
  if (WorkState != wsCurvesReady) {
    if (Resp) {
      if (FModuleService) FModuleService->SetImportAborted(true);
      Resp(this);
    }
    return;
  }
  DebugMode = Debug;
  FOnlyRAMFlag = OnlyRAMFlag;
  WorkState = wsDownload;
  FTransfer.Begin();
  FResp = std::move(Resp);
  Wake();
}

std::int32_t TCurveService::DriveMaxCurveID() const {
  const TSLDictionary* info = FModuleService ? FModuleService->CurveInfo() : nullptr;
  if (!info || !info->NameExists(u"MaxNumberOfCurves")) return DefaultMaxCurveID;
  const std::int64_t max = info->GetIntWithName(u"MaxNumberOfCurves");
  return max >= 1 && max <= LargestCurveID ? static_cast<std::int32_t>(max) : DefaultMaxCurveID;
}

void TCurveService::OfferDriveCurveIDs(TCurveWizardWindow& Window) const {
  const std::int32_t max = DriveMaxCurveID();
  Window.SetCurveIDRange(max, "Curve ID (1.." + std::to_string(max) + ")");
}

void TCurveService::CancelDownload() {
  if (WorkState == wsDownload) FTransfer.Interrupt(ScriptTask.get());
}

void TCurveService::TransferEnded() {
  Wake();
  if (FTransfer.LogoutWaits()) Stop();
}

void TCurveService::CallResponse() {
  if (TCurveDownloadResponse resp = std::exchange(FResp, nullptr)) resp(this);
}

void TCurveService::Execute(TMxTask* Sender) {
  WorkSignal.SetReady(false);
  Sender->WaitFor(&WorkSignal, MxNoTimeout);
  if (WorkState == wsUpload) return StartUpload();
  if (WorkState == wsDownload) return StartDownload();
}

// The download list stays until the reader's curves take its place: a failed upload
// leaves it as it was.
void TCurveService::StartUpload() {
  BeginProvider();
  BeginModel();
  try {
    RunScript(CurveReaderScript);
  } catch (...) {
    TransferFailed(CurrentExceptionText());
  }
}

TRef<TSLArray> TCurveService::DownloadArray() {
  auto curves = MakeRef<TSLArray>();
  if (GetNumberOfDownloadCurves() > FMaxCurveID)
    throw Exception(Text(u"Msg_CurvesDnlAbortMaxC") + " " + std::to_string(FMaxCurveID));
  for (const auto& curve : DownloadCurvesList) {
    const std::int32_t id = curve->GetID();
    if (!curve->DeleteRequest() && (id < 1 || id > FMaxCurveID))
      throw Exception(Text(u"Msg_CurvesDnlAbortID") + " " + std::to_string(id));
  }
  const TSLDictionary* block = FModuleService->CurveInfo();
  const bool blockKnown = block && block->NameExists(u"CurvesBlockSize") && block->NameExists(u"CurveOffsetPtrSize");
  const std::int64_t tableSize = blockKnown ? block->GetIntWithName(u"CurveOffsetPtrSize") : 0;
  // The end of the last curve, counted from the block's start as the writer lays them out.
  std::int64_t end = tableSize;
  for (std::int32_t id = 1; id <= FMaxCurveID; ++id) {
    bool taken = false;
    for (const auto& curve : DownloadCurvesList) {
      if (curve->GetID() != id || curve->DeleteRequest()) continue;
      if (std::exchange(taken, true))
        throw Exception(Text(u"Msg_CurvesDnlAbortSameID1") + std::to_string(id) + Text(u"Msg_CurvesDnlAbortSameID2"));
      auto entry = MakeRef<TSLDictionary>();
      auto info = MakeRef<TSLDictionary>();
      auto data = MakeRef<TSLDictionary>();
      curve->SaveInfoToDict(*info);
      curve->SaveDataToDict(*data);
      entry->AddObject(u"Info", info.get());
      entry->AddObject(u"Data", data.get());
      curves->AddObject(entry.get());
      end = WordAligned(end) + CurveBytes(*curve);
    }
  }
  FMaxDataSize =
      blockKnown ? CheckedInt<std::int32_t>(block->GetIntWithName(u"CurvesBlockSize") - tableSize, u"CurvesBlockSize")
                 : DefaultMaxCurveDataSize;
  if (const std::int64_t total = WordAligned(end) - tableSize; total > FMaxDataSize)
    throw Exception(Text(u"Msg_CurvesDnlAbortMemory") + std::to_string(FMaxDataSize) + "\r" +
                    Text(u"Msg_CurvesNeededMemory") + std::to_string(total) + "\r");
  return curves;
}

// Curves the drive cannot take are refused before anything is written; the box that says
// why shows once the job's step has ended.
void TCurveService::StartDownload() {
  TRef<TSLArray> curves;
  try {
    curves = DownloadArray();
  } catch (...) {
    const WideString refused = AnsiToWide(CurrentExceptionText());
    WorkState = wsCurvesReady;
    CallResponse();
    TransferEnded();
    return ShowMessage(refused);
  }
  BeginProvider();
  try {
    RunScript(CurveWriterScript);
    ScriptTask->PushParameter(curves.get());
    ScriptTask->PushParameter(ScriptCurveInfo().get());
    ScriptTask->PushParameter(MakeRef<TSLBoolean>(FOnlyRAMFlag).get());
    ScriptTask->Start();
  } catch (...) {
    TransferFailed(CurrentExceptionText());
  }
}

// Loads Script and pushes the device's name; the reader is started at once, the writer
// gets its further parameters first.
void TCurveService::RunScript(const char* Script) {
  TheStorageManager().LoadServiceScript(ScriptTask, Script, CurveScriptName, DebugMode,
                                        [this](TScriptTaskInterface* Sender) { ScriptTaskResponse(Sender); });
  FTransfer.Follow(*ScriptTask);
  ScriptTask->PushParameter(MakeRef<TSLString>(AnsiToWide(FOwner->Name())).get());
  if (WorkState != wsUpload) return;
  ScriptTask->PushParameter(ScriptCurveInfo().get());
  ScriptTask->Start();
}

// The drive module's curve information and the bytes one drive address spans, with
// which a reader reaches a curve inside the block.
TRef<TSLDictionary> TCurveService::ScriptCurveInfo() const {
  // The module service lets go of it once it stopped, the drive going.
  const TSLDictionary* block = FModuleService->CurveInfo();
  if (!block) throw Exception("the drive's curve information is gone");
  TRef<TSLDictionary> info(block->CopyDictionary());
  const auto* talk = FOwner->Sibling<TBasicTalkService>("TalkService");
  if (talk && talk->AddrIncrement() > 0 && talk->DataFieldSize() % talk->AddrIncrement() == 0)
    info->SetIntWithName(u"AddressUnitBytes", talk->DataFieldSize() / talk->AddrIncrement());
  return info;
}

void TCurveService::ScriptTaskResponse(TScriptTaskInterface* Sender) {
  if (WorkState != wsUpload && WorkState != wsDownload) return;
  if (Sender->Result != 0) return TransferFailed(Sender->GetErrorMsg());
  try {
    if (WorkState == wsUpload) return UploadDone(*Sender);
    DownloadSucceeded();
  } catch (...) {
    TransferFailed(CurrentExceptionText());
  }
}

// The curves the reader found take the download list's place, each as in the drive; the
// ones it could not read, which it names, are shown.
void TCurveService::UploadDone(TScriptTaskInterface& Sender) {
  TRef<TSLObject> result(Sender.PopResult());
  const auto& entries = *CheckedCast<TSLArray>(result.get());
  std::vector<std::unique_ptr<TCurve>> uploaded;
  AnsiString skipped;
  for (int i = 0; i < entries.GetCount(); ++i) {
    const auto& entry = *CheckedCast<TSLDictionary>(entries.GetObjAtIndex(i));
    if (entry.NameExists(u"Skipped")) {
      skipped += (skipped.empty() ? "" : "\r") + WideToAnsi(entry.GetStrWithName(u"Skipped"));
      continue;
    }
    auto curve = std::make_unique<TCurve>(*CheckedCast<TSLDictionary>(entry.GetObjWithName(u"Info")),
                                          *CheckedCast<TSLDictionary>(entry.GetObjWithName(u"Data")));
    curve->SetDownloaded(true);
    curve->SetChanged(false);
    curve->SetCurveSrv(this);
    uploaded.push_back(std::move(curve));
  }
  DownloadCurvesList = std::move(uploaded);
  WorkState = wsCurvesReady;
  if (FServiceStatus == dsStarting) SetServiceStatus(dsStarted);
  EndModel();
  EndProvider();
  TransferEnded();
  if (!skipped.empty()) ShowMessage(AnsiToWide(skipped));
}

void TCurveService::DownloadSucceeded() {
  for (const auto& curve : DownloadCurvesList) {
    curve->SetDownloaded(!curve->DeleteRequest());
    if (!curve->DeleteRequest()) curve->SetChanged(false);
  }
  std::erase_if(DownloadCurvesList, [](const auto& C) { return C->DeleteRequest(); });
  WorkState = wsCurvesReady;
  CallResponse();
  EndProvider();
  TransferEnded();
}

// A script that failed, or could not be opened or started: the service is idle again
// with its lists as they were, and the user is told once the job's step has ended (a box
// inside it would hold a log-out), so that he may try again; of a
// download he cancelled, what the drive holds (the writer's message says it), not of a
// transfer he logged out under. A start-up upload leaves the service in error and its
// entry hidden, and the device goes on.
void TCurveService::TransferFailed(const AnsiString& Message) {
  const bool cancelled = FTransfer.Stopped(), logout = FTransfer.LoggingOut() || DeviceGoing();
  const AnsiString kind = WorkState == wsUpload ? "upload" : "download";
  const AnsiString text = "the " + kind + " of the curves " + (cancelled ? "was cancelled: " : "failed: ") + Message;
  (cancelled ? LogInfo : LogError)(std::string(ClassName()) + ": " + text);
  if (WorkState == wsUpload) {
    EndModel();
    if (FServiceStatus == dsStarting) {
      SetServiceStatus(dsError);
      Hide();
    }
  } else {
    FModuleService->SetImportAborted(true);
    CallResponse();
  }
  EndProvider();
  WorkState = wsCurvesReady;
  TransferEnded();
  if (!logout) ShowMessage(AnsiToWide(text));
}

}  // namespace vt
