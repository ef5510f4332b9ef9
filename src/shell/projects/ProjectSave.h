// The save of a project file: each drive's module service saves its configuration in
// turn (with the interface keys of the export), then the container of the saved
// configurations is written. It runs as the idle step of an execute control, with the
// "Save" log window naming each drive. One save at a time; it keeps its own file name,
// and a drive whose save was aborted, that went away, or whose module service does not
// tell the end in time ends it without writing anything.
//
// Threads: the GUI thread; the steps run on the main scheduler.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "devices/ConfigurationWindows.h"
#include "devices/DataInterface.h"
#include "platform/TextConversion.h"
#include "runtime/tasks/ExecuteControls.h"
#include "shell/ShellLimits.h"
#include "sl/values/Dictionary.h"
#include "sl/values/RefCounting.h"

namespace vt {

class TDevice;
class TModuleService;

enum class TSaveState : std::uint8_t { stIdle, stOpen, stDevList, stDevStart, stWait, stData, stSaveData, stFinish };

class TProjectSave {
 public:
  // Owner: the object every wait and continue of the control names (the commander).
  explicit TProjectSave(const void* Owner);
  ~TProjectSave();
  TProjectSave(const TProjectSave&) = delete;
  TProjectSave& operator=(const TProjectSave&) = delete;

  // Saves the devices (by name, in order) with the interface keys into FileName. False,
  // and nothing changes, while a save runs.
  bool Start(std::vector<AnsiString> DeviceNames, TIntNameList IntNameList, AnsiString FileName);
  bool Running() const { return SaveState != TSaveState::stIdle; }
  TSaveState State() const { return SaveState; }
  const AnsiString& FileName() const { return FFileName; }

  // How long a module service may take for its save.
  std::int64_t TimeoutMs = ProjectSaveTimeoutMs;
  // At the end of every save: whether the file was written.
  std::function<void(bool Written)> OnFinished;

 private:
  void SaveStateMachine();
  void DevListStep();
  void DevStartStep();
  void WaitStep();
  void SaveDataStep();
  void FinishStep();
  void DataReadyModuleSrv(void* Sender);
  void LogWindowCancel();
  // Ends the save without a file, saying why.
  void Abort(const AnsiString& Why);
  // The device of the current turn while it still exists, else none.
  TDevice* TempDevice() const;
  TModuleService* TempModule() const;
  std::vector<TDevice*> Devices() const;
  void FillDictionary();
  void ClearDictionary();
  void ReleaseModule();

  const void* FOwner;
  TExecuteControl TestExecuteControl;
  TSaveState SaveState = TSaveState::stIdle;
  std::vector<AnsiString> DeviceList;
  TIntNameList FIntNameList;
  AnsiString FFileName;
  std::size_t DeviceCounter = 0;
  TDevice* FTempDevice = nullptr;
  TModuleService* FWaitedModule = nullptr;  // the module service whose end is awaited
  bool FAborted = false;
  std::chrono::steady_clock::time_point FDeadline;
  TConfigLogHandle LogWindowId = nullptr;
  TRef<TSLDictionary> FProjDataDict;
};

}  // namespace vt
