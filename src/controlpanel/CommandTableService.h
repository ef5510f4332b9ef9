// The command table service of one drive ("CommandTableService"): the drive's command
// table on the PC (CommandTable.h) and the transfers that move it between the PC and the
// drive. The transfers have no telegrams of their own: the archives' reader and writer
// scripts do the talking through the drive's table memory; the service hands them their
// parameters and takes over the result. Its data interface "Command Table" carries the
// table in configurations, and it asks before a configuration is saved while the table
// on the PC differs from the drive's.
//
// Threads: the GUI thread only: the work task "CommandTableSrv" and the script task
// hand over through WorkSignal and WorkState.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "controlpanel/CommandTable.h"
#include "devices/DataInterface.h"
#include "devices/DeviceService.h"
#include "devices/SiblingServices.h"
#include "runtime/tasks/Tasks.h"
#include "sl/interpreter/ScriptTransfer.h"

namespace vt {

class TAtomicFile;
class TControlPanelService;
class TModuleService;
class TParameterService;
class TScriptTaskInterface;
class TStatusService;
class TUnitService;
class TVariableService;
class TCTDataInterface;

enum TCTWorkState : std::uint8_t { wsCTDisabled, wsCTReady, wsCTUpload, wsCTDownload };

using TCTDownloadResponse = std::function<void(void* Sender)>;

class TCommandTableService : public TDeviceService, public TCommandTable, public TCommandTableCheck {
 public:
  static constexpr std::int32_t ImageIndex = 40;
  static constexpr std::int32_t TransferVersion = 1;

  TCommandTableService(TDevice* AOwner, TSLDictionary* AProfDict);
  ~TCommandTableService() override;
  const char* ClassName() const override { return "TCommandTableService"; }

  void Initialize() override {}
  void StartUp(bool& Wait) override;
  // Stops once no transfer runs; until then the device asks again.
  void ShutDown(bool& Wait) override;
  void Kill() override { SetServiceStatus(dsStopped); }

  bool GetReady() const { return WorkState == wsCTReady; }
  bool GetEnabled() const { return FServiceStatus != dsDisabled; }
  TCTWorkState GetWorkState() const { return WorkState; }
  bool Online() const;

  // ---- Transfers: ignored while one runs ----
  void Upload(bool Debug);
  // Resp, when set, is called once the download has ended, also when it failed or was
  // refused because another transfer runs (then the import is flagged aborted).
  void Download(bool Debug, TCTDownloadResponse Resp);
  // Stops a running download after the chunk on its way: it ends as failed, the table
  // taken for not in the drive, and Resp hears it.
  void CancelDownload();
  bool Downloading() const { return WorkState == wsCTDownload; }
  // How much of the running transfer is done, 0 to 100.
  int TransferPercent() const { return FTransfer.Percent(); }
  // Every entry deleted on the PC; false while a transfer runs, which deletes nothing.
  // The drive's table goes by a download that the window asks for.
  bool DeleteTable();
  // TCommandTableCheck: an online table changed on the PC asks whether to save anyway.
  bool SaveAbortCheck() override;

  // ---- Raw-data files (CommandTableRawData.cpp) ----
  // Appends every defined entry's block to the file being written, in hexadecimal or decimal.
  void WriteRawDataToFile(TAtomicFile& File, bool Hex) const;
  // The table of a raw-data file's lines (the hexadecimal form) as LoadTableFromDict takes
  // it; null when the lines hold no entry block. Each block is taken whole or the whole
  // file refused (raises, naming the entry): it must name its entry, within the table,
  // hold exactly the 16 words of the entry's image and reach "@EndObject".
  TRef<TSLDictionary> ReadCTValue_PVL(const std::vector<AnsiString>& Lines) const;
  // The raw-data import: the table read from the file replaces this one (null: it stays),
  // then, on an online drive, a download of it.
  void ImportRawData(const TRef<TSLDictionary>& Table);

  TModuleService* ModuleService() const { return FModuleService; }
  TDrive Drive() const override;
  TDataInterface* DataInterface() const;

 protected:
  void MarkDeviceModified() override;
  std::int64_t DefaultRawValue(const TMotionCmdPar& Par) const override;
  // The table is loaded inside a transfer's or a configuration's job: told once its step
  // has ended, as a box inside it would hold a log-out.
  void TellRefused(const std::string& Text) override;

 private:
  friend class TCTDataInterface;
  bool FindSiblings();
  std::array<const TDeviceService*, 5> Siblings() const;
  bool SiblingsStarted() const;
  bool SiblingFailed() const;
  void Execute(TMxTask* Sender);
  void StartTransfer();
  // Loads the script for the transfer under way and pushes its parameters.
  void PrepareScript(const char* Script);
  void ScriptTaskResponse(TScriptTaskInterface* Sender);
  void UploadDone(TScriptTaskInterface& Sender);
  void DownloadDone();
  void TransferFailed(const AnsiString& Message);
  void CallResponse();
  void Wake() { WorkSignal.SetReady(true); }
  // One transfer bracket at a time, so that a failure closes only what is open.
  void BeginTransferBracket();
  void EndTransferBracket();
  // The bracket closed, the service idle again; a logout that waited for the transfer
  // stops it now.
  void TransferEnded();
  void Stop();
  void Hide();

  TModuleService* FModuleService = nullptr;
  TUnitService* FUnitService = nullptr;
  TStatusService* FStatusService = nullptr;
  TParameterService* FParameterService = nullptr;
  TVariableService* FVariableService = nullptr;
  TControlPanelService* FControlPanelService = nullptr;
  std::unique_ptr<TCTDataInterface> FDataInterface;
  bool FDataInterfaceRegistered = false;
  TCTDownloadResponse FResp;
  TCTWorkState WorkState = wsCTDisabled;
  bool DebugMode = false;
  bool FTransferOpen = false;
  TScriptTransfer FTransfer;  // before the task, which reports to it
  std::unique_ptr<TScriptTaskInterface> ScriptTask;
  TMxSignal WorkSignal;
  // Last: the task goes first.
  TMxTask WorkTask;
};

// The configuration item "Command Table": the whole table as one dictionary; a load into
// an online drive writes it into the drive before the load ends.
class TCTDataInterface : public TDataInterface {
 public:
  explicit TCTDataInterface(TCommandTableService* AOwner) : FOwner(AOwner) {}
  int GetTypeCount() const override { return 1; }
  AnsiString GetTypeName(int) const override { return "Command Table"; }
  int GetDataCount() const override { return 1; }
  void Execute(TExecuteControl* ExecCtrl) override;
  void GetDataInfo(int AIndex, TDataItem* ADataItem) override;

 private:
  void Finish(TExecuteControl& ExecCtrl);
  void ExecuteSetData();

  TCommandTableService* const FOwner;
  bool TableToDownloadFound = false;
};

}  // namespace vt
