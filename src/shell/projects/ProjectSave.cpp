// See ProjectSave.h.
#include "shell/projects/ProjectSave.h"

#include "devices/Device.h"
#include "devices/DeviceManager.h"
#include "devices/services/ModuleService.h"
#include "platform/Dialogs.h"
#include "platform/Format.h"
#include "runtime/diagnostics/DebugLog.h"
#include "shell/projects/ProjectFiles.h"
#include "sl/storage/StorageManager.h"

namespace vt {

// The idle step of TestExecuteControl drives the save one state at a time: the log window opens,
// then each drive passes through stDevList, stDevStart and stWait, and DataReadyModuleSrv leads
// back to stDevList for the next one. When DeviceCounter reaches the end of DeviceList, the saved
// configurations are gathered, written and the save finishes. DeviceCounter and FTempDevice
// together name the current drive, and the pointer is checked against the device manager before it
// is used. Abort does not clean up by itself but jumps to stFinish, so success and failure leave
// through FinishStep.
TProjectSave::TProjectSave(const void* Owner) : FOwner(Owner), TestExecuteControl(Owner) {
  TestExecuteControl.SetOnIdle([this](TExecuteControl*) { SaveStateMachine(); });
}

// The idle step goes first, so no state runs on a half-destroyed object. The DataReady hook
// captures this object too and must be withdrawn from a module service still saving.
TProjectSave::~TProjectSave() {
  TestExecuteControl.SetOnIdle(nullptr);
  ReleaseModule();
  HideConfigLogWindow(std::exchange(LogWindowId, nullptr));
}

// Nothing is saved inside this call: Continue wakes the control and the next idle step opens the
// window. An empty list goes from stDevList straight to stData.
bool TProjectSave::Start(std::vector<AnsiString> DeviceNames, TIntNameList IntNameList, AnsiString FileName) {
  if (Running()) return false;
  DeviceList = std::move(DeviceNames);
  FIntNameList = std::move(IntNameList);
  FFileName = std::move(FileName);
  FAborted = false;
  SaveState = TSaveState::stOpen;
  TestExecuteControl.Continue(FOwner);
  return true;
}

void TProjectSave::SaveStateMachine() {
  try {
    switch (SaveState) {
      case TSaveState::stIdle:
        TestExecuteControl.Wait(FOwner);
        return;
      case TSaveState::stOpen:
        LogWindowId = ShowConfigLogWindow(u"Save", [this] { LogWindowCancel(); });
        DeviceCounter = 0;
        SaveState = TSaveState::stDevList;
        return;
      case TSaveState::stDevList: return DevListStep();
      case TSaveState::stDevStart: return DevStartStep();
      case TSaveState::stWait: return WaitStep();
      case TSaveState::stData:
        FillDictionary();
        SaveState = TSaveState::stSaveData;
        return;
      case TSaveState::stSaveData: return SaveDataStep();
      case TSaveState::stFinish: return FinishStep();
    }
  } catch (const std::exception& e) {
    // A step that raised ends the save; the end itself must not raise again.
    if (SaveState == TSaveState::stFinish) {
      LogError(Format("TProjectSave: %s", AnsiString(e.what())));
      SaveState = TSaveState::stIdle;
      TestExecuteControl.Wait(FOwner);
      return;
    }
    Abort(e.what());
  }
}

// The name must still lead to the same object: a drive logged out and in again as a new object
// counts as gone. Past the last drive there is no current device.
TDevice* TProjectSave::TempDevice() const {
  TDeviceManager* manager = DeviceManager();
  if (!FTempDevice || !manager || DeviceCounter >= DeviceList.size()) return nullptr;
  const AnsiString& name = DeviceList[DeviceCounter];
  return manager->DeviceExists(name) && manager->GetDevice(name) == FTempDevice ? FTempDevice : nullptr;
}

TModuleService* TProjectSave::TempModule() const {
  TDevice* device = TempDevice();
  return device ? device->Sibling<TModuleService>("ModuleService") : nullptr;
}

std::vector<TDevice*> TProjectSave::Devices() const {
  std::vector<TDevice*> devices;
  TDeviceManager* manager = DeviceManager();
  for (const AnsiString& name : DeviceList)
    if (manager && manager->DeviceExists(name)) devices.push_back(manager->GetDevice(name));
  return devices;
}

void TProjectSave::DevListStep() {
  if (DeviceCounter >= DeviceList.size()) {
    SaveState = TSaveState::stData;
    return;
  }
  TDeviceManager* manager = DeviceManager();
  const AnsiString& name = DeviceList[DeviceCounter];
  if (!manager->DeviceExists(name)) return Abort(name + " is gone");
  FTempDevice = manager->GetDevice(name);
  // One deadline covers the whole turn, both waiting for a busy module service and the save
  // itself; the next drive gets a fresh one.
  FDeadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
  SaveState = TSaveState::stDevStart;
}

void TProjectSave::DevStartStep() {
  TModuleService* module = TempModule();
  if (!module) return Abort(DeviceList[DeviceCounter] + " is gone");
  // A module service busy with another command would ignore the save: its turn waits.
  if (module->ExecuteCommand() != ecIdle) {
    if (std::chrono::steady_clock::now() > FDeadline) Abort(FTempDevice->Name() + " did not answer in time");
    // SaveState is unchanged, so the next idle step asks the module service again.
    return;
  }
  module->TransferIntNameList(FIntNameList);
  PrintConfigLogWindow(LogWindowId, FTempDevice->Name());
  FWaitedModule = module;
  module->DataReady = [this](void* Sender) { DataReadyModuleSrv(Sender); };
  module->Save();
  SaveState = TSaveState::stWait;
}

void TProjectSave::WaitStep() {
  // DataReadyModuleSrv moves on; this step only watches for a drive gone or silent.
  if (!TempModule()) {
    FWaitedModule = nullptr;
    return Abort(DeviceList[DeviceCounter] + " is gone");
  }
  if (std::chrono::steady_clock::now() > FDeadline) Abort(FTempDevice->Name() + " did not answer in time");
}

// A notice outside stWait or from another module service is ignored, so a late end cannot advance
// the wrong drive.
void TProjectSave::DataReadyModuleSrv(void* Sender) {
  if (SaveState != TSaveState::stWait || Sender != FWaitedModule) return;
  // This comes before the counter moves, because ReleaseModule finds the module service through
  // DeviceCounter.
  ReleaseModule();
  auto* module = static_cast<TModuleService*>(Sender);
  if (module->SaveAbort() || module->ExecuteFailed())
    return Abort("the save of " + FTempDevice->Name() + " was aborted");
  ++DeviceCounter;
  SaveState = TSaveState::stDevList;
}

void TProjectSave::ReleaseModule() {
  // The module service may have gone with its device: only a listed one is touched.
  if (FWaitedModule && TempModule() == FWaitedModule) FWaitedModule->DataReady = nullptr;
  FWaitedModule = nullptr;
}

void TProjectSave::FillDictionary() { FProjDataDict = BuildProjectContainer(Devices()); }

void TProjectSave::SaveDataStep() {
  // The next state is set before the write, so a failed write also ends in FinishStep. It sets
  // FAborted itself rather than calling Abort, which would show a second message.
  SaveState = TSaveState::stFinish;
  if (FAborted) return;
  try {
    // The file storage replaces an old file only with a complete new one.
    const TRef<TSLStorageObject> file(TheStorageManager().CreateObject(FFileName));
    file->SetData(FProjDataDict.get());
    file->Write();
  } catch (const std::exception& e) {
    FAborted = true;
    const AnsiString text = Format("couldn't save file '%s' (%s)", FFileName, AnsiString(e.what()));
    LogError(text);
    ShowMessage(AnsiToWide(text));
  }
}

void TProjectSave::Abort(const AnsiString& Why) {
  ReleaseModule();
  FAborted = true;
  const AnsiString text = Format("The export was stopped: %s. The project file '%s' was not written.", Why, FFileName);
  LogError(text);
  ShowMessage(AnsiToWide(text));
  SaveState = TSaveState::stFinish;
}

// Closing the window changes neither SaveState nor FAborted: the save goes on without it.
void TProjectSave::LogWindowCancel() { HideConfigLogWindow(std::exchange(LogWindowId, nullptr)); }

void TProjectSave::ClearDictionary() {
  for (TDevice* device : Devices()) device->SaveSelected = false;
  FProjDataDict = nullptr;
}

void TProjectSave::FinishStep() {
  HideConfigLogWindow(std::exchange(LogWindowId, nullptr));
  ClearDictionary();
  const bool written = !FAborted;
  // The state is idle and the control parked before OnFinished runs, so its handler can call
  // Start: Running is already false, and no later Wait undoes the new Continue.
  SaveState = TSaveState::stIdle;
  TestExecuteControl.Wait(FOwner);
  if (written) LogInfo(Format("project file '%s' written", FFileName));
  if (OnFinished) OnFinished(written);
}

}  // namespace vt
