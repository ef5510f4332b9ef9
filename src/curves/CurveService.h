// The curve service of one drive: its curves on the PC in a help list (kept for editing)
// and a download list (the curves that are, or are to be, in the drive), and the
// transfers that move the download list between the PC and the drive. The transfers
// have no telegrams of their own: the reader and writer scripts of the archives do the
// talking; the service checks a download against the drive's curve memory, hands the
// scripts their parameters and takes over the result. Its data interface "Curves"
// carries the curves in configurations (CurveDataInterface.h).
//
// Threads: the GUI thread only: the work task "CurveService.Create" and the script task
// hand over through WorkSignal and WorkState.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "curves/CurveRawData.h"
#include "devices/DeviceService.h"
#include "devices/SiblingServices.h"
#include "runtime/objects/LookAgain.h"
#include "runtime/tasks/Services.h"
#include "runtime/tasks/Tasks.h"
#include "sl/interpreter/ScriptTransfer.h"
#include "sl/values/Arrays.h"

namespace vt {

class TAtomicFile;
class TCurve;
class TCurveDataInterface;
class TCurveWizardWindow;
class TModuleService;
class TParameterService;
class TScriptTaskInterface;
class TStatusService;
class TUnitService;

enum TCurveWorkState : std::uint8_t { wsCurvesReady, wsCreateNew, wsUpload, wsDownload };

using TCurveDownloadResponse = std::function<void(void* Sender)>;

class TCurveService : public TDeviceService, public TCurveConfiguration {
 public:
  TCurveService(TDevice* AOwner, TSLDictionary* AProfDict);
  ~TCurveService() override;
  const char* ClassName() const override { return "TCurveService"; }

  void Initialize() override {}
  void StartUp(bool& Wait) override;
  // Stops once no transfer runs; until then the device asks again.
  void ShutDown(bool& Wait) override;
  void Kill() override { SetServiceStatus(dsStopped); }

  // ---- Lists (index 0-based; nil past the end) ----
  int GetNumberOfHelpCurves() const { return static_cast<int>(HelpCurvesList.size()); }
  int GetNumberOfDownloadCurves() const { return static_cast<int>(DownloadCurvesList.size()); }
  TCurve* GetHelpCurveAtIndex(int Index) const;
  TCurve* GetDownloadCurveAtIndex(int Index) const;
  // No transfer requested or running.
  bool GetReady() const { return WorkState == wsCurvesReady; }
  // Every download curve is in the drive, unchanged and not marked for deletion.
  bool GetDownloadDone() const;
  // No ID from 1 to the highest is carried by two download curves (marked ones count).
  bool AreIDUnique() const;
  std::int32_t MaxCurveID() const { return FMaxCurveID; }
  // The drive's highest curve ID ("MaxNumberOfCurves" of its curve information), the
  // default when it gives none or one out of range.
  std::int32_t DriveMaxCurveID() const;
  std::int32_t MaxDataSize() const { return FMaxDataSize; }

  // The service takes the curve over.
  void InsertEdit(std::unique_ptr<TCurve> Curve, int Index);
  void ShiftEdit(TCurve* Curve, int ToIndex);
  void RemoveEdit(TCurve* Curve);
  void InsertDownload(std::unique_ptr<TCurve> Curve, int Index);
  // A downloaded curve of an online drive is only marked for deletion; the next
  // download drops it.
  void RemoveDownload(TCurve* Curve);

  // ---- Editing, asked for by the curve list view ----
  // Editing runs outside a step of the provider (a step that waits for a window would hold
  // every task, a log-out too); once a window closed it ends at once when the service or
  // a curve it was opened for went.
  // A curve made with the wizard window appended to the help list; nil when the window
  // was left or the curve could not be made (the reason shown).
  TCurve* CreateNew();
  // The curve's name, ID, type, units and wizard set in the wizard window; a curve kept on
  // its manual wizard keeps its setpoints, any other wizard computes them anew.
  void EditCurveProperties(TCurve* Curve);
  // One help curve joined from Curves (at least two, in list order), its setpoints
  // resampled from theirs, the gaps between them closed on the user's Yes.
  void JoinEdit(const std::vector<TCurve*>& Curves);
  // Numbers the download curves 1, 2, 3 ... in list order, after the user's Yes; more
  // curves than the drive takes are refused with a message.
  void AutoNumerateCurves();

  // ---- Transfers: ignored while one runs ----
  void Upload(bool Debug);
  // Resp, when set, is called once the download has ended, also when it was refused or
  // could not start (then the module service's import-aborted flag is set).
  void Download(bool Debug, bool OnlyRAMFlag, TCurveDownloadResponse Resp);
  // Stops a running download after the chunk on its way, up to the drive's copy to its
  // flash: it ends as failed, the writer puts the drive's old curves back and the message
  // says what the drive holds, and Resp hears it.
  void CancelDownload();
  bool Downloading() const { return WorkState == wsDownload; }
  // How much of the running transfer is done, 0 to 100.
  int TransferPercent() const { return FTransfer.Percent(); }
  // Replaces the lists by the curve blocks read from a raw-data file (ReadCurveBlocks,
  // which refuses a file with a broken block before anything changes); a file without
  // any leaves them as they are.
  void SetCurveValues_PVL(TCurveBlocks Blocks);
  // The raw-data import: the file's curves, then, on an online drive, a download of them.
  void ImportRawData(TCurveBlocks Blocks);
  // The raw-data export: the block of each curve Chosen (download list, index) appended
  // to the file, the help curves first, each written as the list it comes from.
  void ExportRawData(TAtomicFile& File, bool Hex, const std::function<bool(bool, int)>& Chosen) const;

  TServiceProvider& Provider() { return FServiceProvider; }
  TModuleService* ModuleService() const { return FModuleService; }
  TUnitService* UnitService() const { return FUnitService; }
  TParameterService* ParameterService() const { return FParameterService; }
  TStatusService* StatusService() const { return FStatusService; }
  TCurveDataInterface* DataInterface() const { return FDataInterface.get(); }
  TCurveWorkState GetWorkState() const { return WorkState; }
  bool Online() const;

  // TCurveConfiguration
  int GetHelpCurveCount() const override { return GetNumberOfHelpCurves(); }
  int GetDownloadCurveCount() const override { return GetNumberOfDownloadCurves(); }
  bool DownloadDone() const override { return GetDownloadDone(); }
  bool DuplicateCurveIDs() const override { return !AreIDUnique(); }

 private:
  bool FindSiblings();
  void Execute(TMxTask* Sender);
  void StartUpload();
  void StartDownload();
  // The download's array of curves in ascending ID order; a failed check raises its text.
  TRef<TSLArray> DownloadArray();
  void RunScript(const char* Script);
  TRef<TSLDictionary> ScriptCurveInfo() const;
  void ScriptTaskResponse(TScriptTaskInterface* Sender);
  void UploadDone(TScriptTaskInterface& Sender);
  void DownloadSucceeded();
  void TransferFailed(const AnsiString& Message);
  void CallResponse();
  // The service idle again; a logout that waited for the transfer stops it now.
  void TransferEnded();
  void Stop();
  void Wake() { WorkSignal.SetReady(true); }
  void BeginProvider();
  void EndProvider();
  void BeginModel();
  void EndModel();
  // The tree entry is hidden.
  void Hide();
  // The value file's lines as the curve's raw setpoints, in the Y unit of YUUID; the
  // number of setpoints (2 zeros for a file that is not there).
  std::int32_t ReadValueFile(TCurve& Curve, const AnsiString& FileName, std::int32_t YUUID) const;
  // The wizard window's curve ID field goes up to the drive's highest ID.
  void OfferDriveCurveIDs(TCurveWizardWindow& Window) const;
  // The window's name, ID, type and wizard on Curve, with Count setpoints.
  void TakeWizardChoices(TCurve& Curve, const TCurveWizardWindow& Window, bool CalcNew, std::int32_t Count) const;
  using TJoinLookAgain = TLookAgain<const TCurveService>;
  std::unique_ptr<TCurve> JoinedCurve(const std::vector<TCurve*>& Curves, std::vector<std::int32_t>& Offsets,
                                      const TJoinLookAgain& Join) const;

  TModuleService* FModuleService = nullptr;
  TUnitService* FUnitService = nullptr;
  TParameterService* FParameterService = nullptr;
  TStatusService* FStatusService = nullptr;
  std::unique_ptr<TCurveDataInterface> FDataInterface;
  std::vector<std::unique_ptr<TCurve>> HelpCurvesList;
  TCurveDownloadResponse FResp;
  std::vector<std::unique_ptr<TCurve>> DownloadCurvesList;
  TCurveWorkState WorkState = wsCurvesReady;
  std::int32_t FMaxDataSize = 0;
  std::int32_t FMaxCurveID;
  bool DebugMode = false;
  bool FOnlyRAMFlag = false;
  bool FProviderOpen = false;
  bool FModelOpen = false;
  bool FDataInterfaceRegistered = false;
  TScriptTransfer FTransfer;  // before the task, which reports to it
  std::unique_ptr<TScriptTaskInterface> ScriptTask;
  TServiceProvider FServiceProvider;
  TMxSignal WorkSignal;
  // Last: the task goes first.
  TMxTask WorkTask;
};

}  // namespace vt
