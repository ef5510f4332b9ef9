// Saving all variables; see SaveAllVariables.h. One drive's run: an update notification
// moves the run to its execute state, the execute step places the read requests, the
// pass's answer continues the run (Continue), the next notification finds the reader
// and the service idle and closes the wait window.
#include "variables/forms/SaveAllVariables.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <set>

#include "devices/Device.h"
#include "devices/DeviceManager.h"
#include "devices/services/ModuleService.h"
#include "devices/services/MultiValueReader.h"
#include "platform/Format.h"
#include "runtime/diagnostics/DebugLog.h"
#include "runtime/objects/SoleInstance.h"
#include "runtime/settings/ApplicationState.h"
#include "runtime/settings/Translations.h"
#include "runtime/tasks/Services.h"
#include "ui/forms/NamedControl.h"
#include "variables/VariableItem.h"
#include "variables/VariableLimits.h"
#include "variables/VariableSection.h"

namespace vt {

namespace {

// The text of the keyword in the program's language; Own without a table.
QString LanguageText(const char16_t* KeyWord, const char* Own) {
  const WideString text = GetInfoSysText(KeyWord);
  return text.empty() ? QString::fromUtf8(Own) : ToQString(text);
}

// Cyclic reading of the multi-value readers and the control panel pauses while set.
void SetBlockCyclicRead(bool Block) { ApplicationState().SaveAllVariablesActive = Block; }

// Every variable of the section and of its subsections at every depth, each section once.
void ForEachVariableBelow(TDirItem& Section, std::set<TDirItem*>& Done, const std::function<void(TVarItem&)>& Visit) {
  if (!Done.insert(&Section).second) return;
  for (int i = 0; i < Section.GetCount(); ++i) Visit(*Section.GetVarItem(i));
  for (int i = 0; i < Section.GetDirCount(); ++i) ForEachVariableBelow(*Section.GetDirItem(i), Done, Visit);
}

// A drive switched to "DEVELOPER" for a read gets its user back, when no configuration
// save follows to give it back.
void GiveUserBack(TDevice& Device) {
  auto* modules = Device.Sibling<TModuleService>("ModuleService");
  if (!modules || !modules->SaveAllUserFlag) return;
  Device.SetStrVar(u"UserName", modules->TempUserString);
  modules->SaveAllUserFlag = false;
}

// The reader is between taking a section and its last answer; it rests in wsTakeDict.
bool ReaderBusy(const TReadMultValue* Reader) {
  if (!Reader) return false;
  const auto state = Reader->State();
  return state == TReadMultValue::wsPreparSend || state == TReadMultValue::wsSend || state == TReadMultValue::wsRecive;
}

}  // namespace

// ---- The wait window ----

TInformation::TInformation(QWidget* Parent) : QDialog(Parent) {
  setObjectName("Information");
  setWindowTitle("Information");
  setModal(true);
  auto* layout = new QVBoxLayout(this);
  Label1 = Named(new QLabel("Please wait, the Vorlix-Talk is reading the variables.", this), "Label1");
  layout->addWidget(Label1);
}

// ---- The dialog ----

TSaveAllV1::TSaveAllV1(QWidget* Parent) : QDialog(Parent) {
  setObjectName("SaveAllV1");
  setWindowTitle("How to save variables");
  setProperty("HelpKeyword", "SaveAll");
  auto* layout = new QVBoxLayout(this);
  nSave = Named(new QRadioButton("Save only the variables, which are read so far, without rereading.", this), "nSave");
  readnotvalid = Named(new QRadioButton("Read the empty (not read) variables and save all.", this), "readnotvalid");
  readall = Named(new QRadioButton("(Re)read and save all variables.", this), "readall");
  readnotvalid->setChecked(true);
  for (QRadioButton* choice : {nSave, readnotvalid, readall}) layout->addWidget(choice);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  OK = Named(new QPushButton("OK", this), "OK");
  OK->setDefault(true);
  Cancel = Named(new QPushButton("Cancel", this), "Cancel");
  buttons->addWidget(OK);
  buttons->addWidget(Cancel);
  layout->addLayout(buttons);
  connect(OK, &QPushButton::clicked, this, &QDialog::accept);
  connect(Cancel, &QPushButton::clicked, this, &QDialog::reject);
  Information = new TInformation(this);
  FWatch.setInterval(SaveAllWatchIntervalMs);
  connect(&FWatch, &QTimer::timeout, this, [this] { WatchRun(); });
  SetSaveAllRun(this);
}

TSaveAllV1::~TSaveAllV1() {
  if (SaveAllRun() == this) SetSaveAllRun(nullptr);
}

void TSaveAllV1::ShowSAV(TDevice* Device) {
  FStatus = STReady;
  FReadAllFlag = false;  // a read-all run never reaches the wait window's end
  SetBlockCyclicRead(true);
  setWindowTitle(LanguageText(u"SaveAllMsg_Title", "How to save variables"));
  nSave->setText(
      LanguageText(u"SaveAllMsg_SaveOnlyRead", "Save only the variables, which are read so far, without rereading."));
  readnotvalid->setText(
      LanguageText(u"SaveAllMsg_ReadEmptySaveAll", "Read the empty (not read) variables and save all."));
  readall->setText(LanguageText(u"SaveAllMsg_ReadAllSaveAll", "(Re)read and save all variables."));
  TDeviceManager* devices = DeviceManager();
  if (Device && Device->DeviceType() == dtOffline && !devices->GetDeviceOnlineExists()) {
    readnotvalid->hide();
    readall->hide();
    nSave->setChecked(true);
  } else if (Device && Device->DeviceType() != dtOffline) {
    readnotvalid->show();
    readall->show();
    readnotvalid->setChecked(true);
  }
  Ok_Clickt = exec() == QDialog::Accepted;
  FChoice = 0;
  ReceiveDeviceCounter = 0;
  FStopReason.clear();
  FUnread.clear();
  if (Ok_Clickt) {
    const TStatus first = nSave->isChecked()          ? STFnSaveUpdate
                          : readnotvalid->isChecked() ? STNotValidUpdate
                                                      : STReadAllUpdate;
    std::vector<TDevice*> drives;
    for (int i = 0; i < devices->GetDeviceCount(); ++i) {
      TDevice* drive = devices->GetDeviceAtIndex(i);
      if (drive->DeviceType() == dtOnline && drive->Sibling<TVariableService>("VariableService"))
        drives.push_back(drive);
    }
    ReceiveDeviceCounter = static_cast<std::int32_t>(drives.size());
    FDrives.assign(drives.begin(), drives.end());
    // A stopped run ends them all, before a drive freed meanwhile is reached.
    for (TDevice* drive : drives)
      if (FStopReason.empty()) RunDevice(*drive, first);
    FDrives.clear();
  }
  FStatus = STReady;
  SetBlockCyclicRead(false);
  if (FStopReason.empty() && FUnread.empty()) return;
  Ok_Clickt = false;
  for (int i = 0; i < devices->GetDeviceCount(); ++i) GiveUserBack(*devices->GetDeviceAtIndex(i));
  const AnsiString text = "The variables were not saved: " +
                          (FStopReason.empty() ? FUnread : FStopReason + " while they were read") + ".";
  LogWarning("TSaveAllV1: " + text);
  ShowMessage(AnsiToWide(text));
}

void TSaveAllV1::RunDevice(TDevice& Device, TStatus First) {
  FDevice = &Device;
  FVService = Device.Sibling<TVariableService>("VariableService");
  FSaveFlag = false;
  FVariableClient = std::make_unique<TServiceClient>();
  FVariableClient->OnUpdate = [this](TServiceClient*) { VariableClientUpdate(); };
  FVariableClient->OnExecute = [this](TServiceClient*) { VariableClientExecute(); };
  FVariableClient->Connect(&FVService->Provider());
  FStatus = First;
  ForgetFailedReads();
  FLastProgress = std::chrono::steady_clock::now();
  FWatch.start();
  {
    TUpdateBracket<TServiceProvider> bracket(&FVService->Provider());
  }
  if (FStatus != STReady) Information->exec();
  FWatch.stop();
  // Whatever the run left queued goes with its client.
  FVariableClient->Disconnect();
  FVariableClient.reset();
  FSaveFlag = false;
  FVService = nullptr;
  FDevice = nullptr;
}

void TSaveAllV1::FReadAllVar(TDevice* Device) {
  // An offline drive answers nothing: its pass would never end and would hold the flags.
  if (!Device || Device->DeviceType() == dtOffline) return;
  auto* service = Device->Sibling<TVariableService>("VariableService");
  if (!service) return;
  FReadAllFlag = true;
  FSaveFlag = false;  // a new run, whatever an earlier one left
  FDevice = Device;
  FVService = service;
  freadall();
  if (!FSaveFlag) FReadAllFlag = false;  // nothing placed: nothing will answer
}

void TSaveAllV1::ReadNotValid(TDevice* Device) {
  if (!Device || Device->DeviceType() != dtOnline || !Device->Sibling<TVariableService>("VariableService")) return;
  SetBlockCyclicRead(true);
  FChoice = 0;
  ReceiveDeviceCounter = 1;
  FStopReason.clear();
  FDrives = {Device};
  RunDevice(*Device, STNotValidUpdate);
  const bool freed = FDrives.empty();
  FDrives.clear();
  FStatus = STReady;
  SetBlockCyclicRead(false);
  // No configuration save follows to give the user back: it is given back now.
  if (!freed) GiveUserBack(*Device);
}

// ---- The run ----

void TSaveAllV1::VariableClientUpdate() {
  static const std::pair<TStatus, TStatus> Next[] = {{STReadAllUpdate, STReadAllExecute},
                                                     {STNotValidUpdate, STNotValidExecute},
                                                     {STFnSaveUpdate, STFnSaveExecute},
                                                     {STDeviceUpdate, STDeviceExecute}};
  for (const auto& [from, to] : Next) {
    if (FStatus != from) continue;
    FStatus = to;
    if (!FVariableClient->RequestPending()) FVariableClient->Request();
    return;
  }
}

void TSaveAllV1::VariableClientExecute() {
  switch (FStatus) {
    case STReadAllExecute:
      if (ReaderBusy(FVService->ReadMultValue()) || FVService->UpdateRunning()) {
        LookAgain(STReadAllUpdate);
        break;
      }
      freadall();
      break;
    case STNotValidExecute:
      // A batch cannot open while a pass runs.
      if (FVService->UpdateRunning()) {
        LookAgain(STNotValidUpdate);
        break;
      }
      SetBlockCyclicRead(true);
      freadnotvalid();
      break;
    case STFnSaveExecute:
      EndRun();
      break;
    case STDeviceExecute:
      // The last section taken off the list may still be read, a group at a time.
      if ((FVService->ReadMultValue() && FVService->ReadMultValue()->OneWayListCount() > 0) ||
          ReaderBusy(FVService->ReadMultValue()) || FVService->UpdateRunning()) {
        LookAgain(STDeviceUpdate);
        break;
      }
      if (const int unread = FailedReads())
        NoteUnread(Format("%d of its variables could not be read", unread));
      if (--ReceiveDeviceCounter < 1) SetBlockCyclicRead(false);
      EndRun();
      break;
    default:
      break;
  }
  FVariableClient->Release();
}

void TSaveAllV1::LookAgain(TStatus Update) {
  // The provider goes free meanwhile: the pass or list read waited for needs its turn.
  FStatus = Update;
  FVariableClient->RequestUpdate();
}

void TSaveAllV1::Continue() {
  FLastProgress = std::chrono::steady_clock::now();
  if (FChoice == 1)
    freadnotvalid();
  else
    freadall();
  // A dialog run's client hears of the end with the next notification.
  if (FStatus == STDeviceUpdate && FVariableClient) FVariableClient->RequestUpdate();
  if (FReadAllFlag && !FSaveFlag) FReadAllFlag = false;
  if (auto feedback = std::exchange(FeedbackFunction, nullptr)) feedback();
}

void TSaveAllV1::freadnotvalid() {
  if (FSaveFlag) {
    FSaveFlag = false;
    FChoice = 0;
    if (TReadMultValue* reader = FVService->ReadMultValue()) reader->SetSendStatus(WSAllSend);
    FStatus = STDeviceUpdate;
    return;
  }
  SwitchToDeveloper();
  FVService->PrepareValueRequest();
  std::set<TDirItem*> done;
  for (int i = 0; i < FVService->DirCount(); ++i)
    ForEachVariableBelow(*FVService->GetDirItem(i), done, [](TVarItem& Var) {
      if (Var.GetValueStr().empty()) Var.RequestRead();
    });
  FVService->ExecuteValueRequest();
  FSaveFlag = true;
  FChoice = 1;
}

void TSaveAllV1::freadall() {
  if (FSaveFlag) {
    FChoice = 0;
    if (!FReadAllFlag) FStatus = STDeviceUpdate;
    FSaveFlag = false;
    return;
  }
  SwitchToDeveloper();
  if (!FVService->UpdateRunning()) {
    TReadMultValue* reader = FVService->ReadMultValue();
    FVService->PrepareValueRequest();
    std::set<TDirItem*> done;
    for (int i = 0; i < FVService->DirCount(); ++i) {
      TDirItem& section = *FVService->GetDirItem(i);
      if (reader && reader->GetMultValuesEnabled(&section)) {
        reader->AddOneWayList(&section);
        for (int j = 0; j < section.GetDirCount(); ++j) reader->AddOneWayList(section.GetDirItem(j));
      } else {
        ForEachVariableBelow(section, done, [](TVarItem& Var) { Var.RequestRead(); });
      }
    }
    FVService->ExecuteValueRequest();
    FSaveFlag = true;
    FChoice = 2;
  }
  // The user is back at once, so no later save may set it again.
  FDevice->SetStrVar(u"UserName", TempUserString);
  if (auto* modules = FDevice->Sibling<TModuleService>("ModuleService")) modules->SaveAllUserFlag = false;
}

void TSaveAllV1::SwitchToDeveloper() {
  auto* modules = FDevice->Sibling<TModuleService>("ModuleService");
  // An earlier run whose save has not come yet keeps the user's own name.
  TempUserString = modules && modules->SaveAllUserFlag ? modules->TempUserString : FDevice->GetStrVar(u"UserName");
  if (modules) {
    modules->TempUserString = TempUserString;
    modules->SaveAllUserFlag = true;
  }
  FDevice->SetStrVar(u"UserName", u"DEVELOPER");
}

void TSaveAllV1::EndRun() {
  FStatus = STReady;
  if (Information->isVisible()) Information->done(QDialog::Accepted);
}

void TSaveAllV1::WatchRun() {
  if (FStatus == STReady || !FDevice) return;
  if (FDevice->DeviceType() != dtOnline) return AbortRun("the drive is not online any more");
  if (std::chrono::steady_clock::now() - FLastProgress > std::chrono::milliseconds(SaveAllRunTimeoutMs))
    AbortRun("the drive did not answer in time");
}

void TSaveAllV1::AbortRun(const char* Why) {
  LogWarning(Format("TSaveAllV1: the variables of %s were not all read: %s", FDevice->Name(), Why));
  NoteUnread(Why);
  GiveUserBack(*FDevice);
  FSaveFlag = false;
  FChoice = 0;
  if (--ReceiveDeviceCounter < 1) SetBlockCyclicRead(false);
  EndRun();
}

void TSaveAllV1::DeviceFreed(const TDevice* Device) {
  if (Device == FDevice) {
    // A read-all of the drive ends with it: no answer comes any more.
    FDevice = nullptr;
    FSaveFlag = false;
    FReadAllFlag = false;
  }
  const auto run = std::find(FDrives.begin(), FDrives.end(), Device);
  if (run == FDrives.end()) return;
  FDrives.erase(run);
  StopRun(Device->Name() + " was logged out");
}

void TSaveAllV1::SectionFreed(const TDirItem* Section) {
  if (FStatus == STReady || !FDevice || Section->Service() != FVService.get()) return;
  StopRun("a variable section of " + FDevice->Name() + " was deleted");
}

void TSaveAllV1::StopRun(const AnsiString& Why) {
  FStopReason = Why;
  FSaveFlag = false;
  FChoice = 0;
  EndRun();
}

void TSaveAllV1::NoteUnread(const AnsiString& Why) {
  FUnread += (FUnread.empty() ? "" : "; ") + FDevice->Name() + ": " + Why;
}

void TSaveAllV1::ForEachVariable(const std::function<void(TVarItem&)>& Visit) const {
  FVService->ForEachSection([&](TDirItem& Dir) {
    for (int i = 0; i < Dir.GetCount(); ++i) Visit(*Dir.GetVarItem(i));
  });
}

void TSaveAllV1::ForgetFailedReads() {
  ForEachVariable([](TVarItem& Var) { Var.ClearFlag(vfReadFailed); });
}

int TSaveAllV1::FailedReads() const {
  int failed = 0;
  ForEachVariable([&](TVarItem& Var) { failed += Var.CheckFlag(vfReadFailed); });
  return failed;
}

TSaveAllV1& SaveAllV1() {
  return MadeSoleInstance<TSaveAllV1>();
}

void FreeSaveAllV1() { SoleInstance<TSaveAllV1>().reset(); }

}  // namespace vt
