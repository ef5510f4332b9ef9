// The module service ("ModuleService") of a device: which firmware modules and parameter
// trees the drive carries, and where each tree's description file lies. An online drive's
// info nodes name its trees; an offline device takes them from a configuration. The
// loaded descriptions (the module data) are what the parameter service builds its tree
// from and what the other services read their sections and switches from.
//
// Threads: the GUI thread only; the walk's callback runs on the main scheduler, and the
// tree dialog it may show blocks the scheduler while open.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "devices/ConfigurationWindows.h"
#include "devices/DataInterface.h"
#include "devices/DeviceService.h"
#include "devices/SiblingServices.h"
#include "platform/TextConversion.h"
#include "runtime/tasks/Services.h"
#include "runtime/tasks/TickTimer.h"
#include "sl/values/Arrays.h"
#include "sl/values/Dictionary.h"
#include "sl/values/RefCounting.h"
#include "sl/values/Scalars.h"

namespace vt {

class TBasicTalkService;
class TExecuteControl;
class TInfoNodeItem;
class TInfoNodeList;
struct TTreeDialogRequest;
struct TTreeDialogResult;

// One firmware module: one parameter tree and its description.
class TModuleItem {
 public:
  explicit TModuleItem(WideString AName) : FName(std::move(AName)) {}

  // Holds AData instead of the previous data and takes the fields that its "ModuleInfo"
  // gives ("BaseName", "SubName", "BetaInfo", "Version", "SubVersion", "TreeID",
  // "TreeLevel"), each only when present.
  void SetData(TSLDictionary* AData);

  const WideString& Name() const { return FName; }
  const WideString& BaseName() const { return FBaseName; }
  const WideString& SubName() const { return FSubName; }
  const WideString& BetaInfo() const { return FBetaInfo; }
  std::int32_t TreeLevel() const { return FTreeLevel; }
  std::int32_t TreeID() const { return FTreeID; }
  std::int32_t Version() const { return FVersion; }
  std::int32_t SubVersion() const { return FSubVersion; }
  std::int32_t SubType() const { return FSubType; }
  TSLDictionary* Data() const { return FData.get(); }

 private:
  WideString FName;
  WideString FBaseName, FSubName, FBetaInfo;
  std::int32_t FTreeLevel = 0;
  std::int32_t FTreeID = 0;
  std::int32_t FVersion = 0, FSubVersion = 0;
  std::int32_t FSubType = 0;
  TRef<TSLDictionary> FData;
};

// The offline-configuration wizard's choice, as far as a "CREATEOFFLINE" device reads it:
// the tree names of a release and the release's text.
class TOfflineTreeChoice {
 public:
  virtual ~TOfflineTreeChoice() = default;
  virtual int GetNumberOfIniFile() const = 0;
  virtual AnsiString GetNameAtIndex(int Index) const = 0;
  virtual AnsiString FirmwareRelease() const = 0;
};

// The wizard the shell shows; none until it sets one (a "CREATEOFFLINE" device then finds
// no trees). Not owned.
void SetOfflineTreeChoice(TOfflineTreeChoice* Wizard);
TOfflineTreeChoice* OfflineTreeChoice();

// The password question of a protected configuration: User comes preset and goes back
// as entered, with Password; false when the user cancelled. The program shows its
// password window; without a handler the question counts as cancelled.
using TConfigPasswordHandler = std::function<bool(const WideString& Caption, const WideString& Message,
                                                  WideString& User, WideString& Password)>;
void SetConfigPasswordHandler(TConfigPasswordHandler Handler);

// The end of a save or a load with feedback: the device and whether it succeeded.
using TConfigFeedback = std::function<void(TDevice* Device, bool Success)>;

enum TExecuteCommand : std::uint8_t { ecIdle, ecSave, ecLoad };

// The configuration's format version this program writes and reads.
inline constexpr std::int64_t ConfigurationVersion = 3;

class TModuleService : public TDeviceService, public TTestFileSource, public TServiceActivity {
 public:
  TModuleService(TDevice* AOwner, TSLDictionary* AProfDict);
  ~TModuleService() override;

  const char* ClassName() const override { return "TModuleService"; }

  // From dsStopped: online, waits for the talk service and walks the drive's info nodes
  // (Wait); offline or archive, identifies the trees of the configuration "ConfigFile" at
  // once. Ends dsStarted, or dsError when a tree is missing, refused or unreadable.
  void StartUp(bool& Wait) override;
  // Drops the oscilloscope and curve descriptions.
  void ShutDown(bool& Wait) override;
  void Kill() override {}
  // "ProgramStartAddr": the start address of the drive's program node, in decimal; not
  // answered without one.
  void DoGetStrVar(const AnsiString& VarName, AnsiString& Value, bool& Found) override;

  // The callback of the walk: takes the tree nodes and the program node, searches and
  // loads the descriptions.
  void ReadInfoNodesResponse(TInfoNodeList* Sender);
  // Loads the chosen description of every module not loaded yet (every one with
  // AReload). On a failure the module list is emptied, the status is dsError and the
  // result false.
  bool LoadModuleData(bool AReload);
  // The switch ServiceName of the first module's "InstanceInfoDict" that has one;
  // Default when none has.
  bool IsServiceActive(const AnsiString& ServiceName, bool Default) const override;

  int GetModuleCount() const { return static_cast<int>(FModuleList.size()); }
  TModuleItem* GetModule(int AIndex) const { return FModuleList.at(AIndex).get(); }
  // The full path of the description chosen for each module, in module order.
  const std::vector<WideString>& AvailableModules() const { return FAvaiableModule; }
  int GetNumberOfDocuments() const { return static_cast<int>(FRelevantDocList.size()); }
  const WideString& GetDocAtIndex(int Index) const { return FRelevantDocList.at(Index); }
  int GetNumberOfMotioncmdListFiles() const { return static_cast<int>(FMotionCmdListFiles.size()); }
  const WideString& GetMotionCmdListFileName(int Index) const { return FMotionCmdListFiles.at(Index); }

  // The "ModuleInfo" of the loaded tree of level 1 (operating system), 2 (motion
  // control), 3 (interface), 4 (application) or 5; none when no such tree was loaded.
  TSLDictionary* OSModuleInfo() const { return FModuleInfo[0]; }
  TSLDictionary* MCModuleInfo() const { return FModuleInfo[1]; }
  TSLDictionary* IntfModuleInfo() const { return FModuleInfo[2]; }
  TSLDictionary* ApplModuleInfo() const { return FModuleInfo[3]; }
  TSLDictionary* TwoSModuleInfo() const { return FModuleInfo[4]; }
  TSLDictionary* CurveInfo() const { return FCurveInfo.get(); }
  TSLDictionary* OsciInfo() const { return FOsciInfo.get(); }
  std::int32_t StartAddrOfCmdTabEntries() const { return FStartAddrOfCmdTabEntries; }
  std::int32_t NumOfCmdTabEntries() const { return FNumOfCmdTabEntries; }
  std::int32_t CmdTabEraseFlash() const { return FCmdTabEraseFlash; }
  const WideString& ADFFileExt() const { return FADFFileExt; }
  const WideString& MDFFileExt() const { return FMDFFileExt; }
  std::int32_t StartAddrOfAngCorTable() const { return FStartAddrOfAngCorTable; }
  std::int32_t StartAddrOfAngCorTableRom() const { return FStartAddrOfAngCorTableRom; }
  std::int32_t StartAddrOfRelTable() const { return FStartAddrOfRelTable; }
  std::int32_t StartAddrOfRelTableRom() const { return FStartAddrOfRelTableRom; }
  std::int32_t StartAddrOfFrictTable() const { return FStartAddrOfFrictTable; }
  std::int32_t StartAddrOfFrictTableRom() const { return FStartAddrOfFrictTableRom; }

  const AnsiString& FileName() const { return FFileName; }
  AnsiString TestFileName() const override { return FTestFileName; }
  void SetTestFileName(AnsiString Value) { FTestFileName = std::move(Value); }
  // The configuration an offline device whose "ConfigFile" is "DataDict" is opened from.
  void SetDataDict(TSLDictionary* ADict) { FDataDict.Assign(ADict); }
  TServiceProvider& Provider() { return FServiceProvider; }

  // ---- Data interfaces (ModuleDataInterfaces.cpp) ----
  // Raises "%s.RegisterDataInterface: interface '%s' already registered" for an interface
  // registered before, and "String list does not allow duplicates" for a type name
  // another interface handles. Not owned: the services keep theirs.
  void RegisterDataInterface(TDataInterface* AInterface);
  int GetInterfaceCount() const { return static_cast<int>(FInterfaceList.size()); }
  TDataInterface* GetInterface(int AIndex) const { return FInterfaceList.at(static_cast<std::size_t>(AIndex)); }
  // Names compare without regard to case; none for a type nobody handles.
  TDataInterface* GetInterfaceForType(const WideString& TypeName) const;
  // Starts the command on interface Index (ExecuteInterface) or on the interface of data
  // item Index (ExecuteDataItem) and increments Index; false when Index is past the end.
  // The interface's Execute runs in the control's own steps. While an import is aborted
  // the data items are passed over. A start that fails is logged as a warning.
  bool ExecuteInterface(int& Index, std::int32_t Command);
  bool ExecuteDataItem(int& Index, std::int32_t Command);
  void ClearDataItems() { FDataItemList.clear(); }
  int GetDataItemCount() const { return static_cast<int>(FDataItemList.size()); }
  TDataItem* GetDataItem(int AIndex) const { return FDataItemList.at(static_cast<std::size_t>(AIndex)).get(); }
  void AddDataItem(std::unique_ptr<TDataItem> Item) { FDataItemList.push_back(std::move(Item)); }
  // Runs saves and loads; made at first use, waiting on the module service until a
  // command starts.
  TExecuteControl& ExecuteControl();
  // The control runs no command.
  bool ExecuteIdle();
  // An interface's Execute raised since the flag was last cleared: its command ended as
  // failed (a load's item also aborts the import, a save's item refuses the save).
  bool ExecuteFailed() const { return FExecuteFailed; }
  void ClearExecuteFailed() { FExecuteFailed = false; }
  // The interface of the data item executed last.
  TDataInterface* CurrentDataInterface() const { return DataInterface; }

  // ---- Save and load sequence (ConfigurationSequence.cpp) ----
  // Each starts its command on the execute control and returns at once; while another
  // command runs each does nothing. Load takes FileName's items as the user allows them,
  // LoadAll every one; LoadDict loads the configuration given by SetDataDict, as the
  // open-project dialog does.
  void Load();
  void LoadAll();
  void LoadDict();
  // LoadAll of AFileName, a running drive stopped without asking; RespProc hears the end.
  void LoadAllWithFeedback(const AnsiString& AFileName, TConfigFeedback RespProc);
  // Save collects the data the interface-name list selects (an advanced save lets the
  // user choose first), SaveAll every data object of the listed interfaces (of every
  // interface when the list is empty); the configuration goes into the device, and an
  // advanced save writes it to FileName.
  void Save();
  void SaveAll();
  // An advanced save of everything into AFileName; RespProc hears the end.
  void SaveAllWithFeedback(const AnsiString& AFileName, TConfigFeedback RespProc);
  // Every data object of every interface, without a question.
  void SaveAllWithFeedbackRMA(const AnsiString& AFileName, TConfigFeedback RespProc);
  // Lets a save waiting for the variable service's update go on.
  void RestartTask();
  // A progress text of a data interface: into the log window and the debug log.
  void ExecuteMessage(const AnsiString& Msg);
  // The log window's cancel button: hides the window. A load ends before its next step,
  // the item being put as soon as its interface can stop (CancelPut); what was not
  // loaded is not, and the load fails saying so. A save goes on.
  void LogWindowCancel();
  // What a data interface could not put into the drive during the running load: the
  // load fails, and its message names it.
  void NotLoaded(const AnsiString& What) { FNotLoaded.push_back(What); }
  // A load waits this long (ms) for the drive it stopped to stand; then it fails.
  std::int64_t StopTimeout;
  // Appends the device to DeviceList and lists its interfaces in the interface-name list;
  // the commanders refill their device lists first.
  void FillLists(std::vector<TDevice*>& DeviceList);
  // Takes the entries of a whole project's list that name this device.
  void TransferIntNameList(const TIntNameList& NewIntNameList);
  // The items of a save: every selected data object, or (RMA) every one.
  void GetDataItems();
  void GetDataItemsRMA();

  TExecuteCommand ExecuteCommand() const { return FExecuteCommand; }
  int ExecuteState() const { return FExecuteState; }
  const TIntNameList& IntNameList() const { return FIntNameList; }
  bool SaveFlag() const { return FSaveFlag; }
  bool ReadFlag() const { return FReadFlag; }
  TConfigLogHandle LogWindowId() const { return FLogWindowId; }
  // Called once when the service is idle again (Sender: the module service).
  std::function<void(void* Sender)> ResponseEvent;
  // Called at the end of every save.
  std::function<void(void* Sender)> DataReady;
  // At the end of a save the device's user becomes TempUserString again.
  bool SaveAllUserFlag = false;
  WideString TempUserString;

  // ---- Configuration files (ConfigurationFile.cpp) ----
  // Builds the configuration dictionary of the device from the data items; an advanced
  // save writes it to FileName. Every failure is logged ("couldn't save file '%s' (%s)")
  // and fails the save (SaveAbort); an advanced save shows the text too.
  void SaveToFile();
  // LoadFromDict with the file's data; a missing or unreadable file aborts with the
  // message "Importing aborted: '%s' (%s)".
  void LoadFromFile();
  // Checks the configuration and takes its accepted items as data items; ActionSuccess
  // tells whether it was accepted. Every refusal asks or tells the user first.
  void LoadFromDict(TSLDictionary* DataDict);
  // "Please update <program> from <home page>."
  static AnsiString GetUpdateRequestString();

  void SetFileName(AnsiString Value) { FFileName = std::move(Value); }
  bool ActionSuccess() const { return FActionSuccess; }
  bool ImportAborted() const { return FImportAborted; }
  void SetImportAborted(bool Value) { FImportAborted = Value; }
  bool SaveAbort() const { return FSaveAbort; }
  void SetSaveAbort(bool Value) { FSaveAbort = Value; }
  bool StopRequest() const { return FStopRequest; }
  bool AdvSaveFlag() const { return FAdvSaveFlag; }
  void SetAdvSaveFlag(bool Value) { FAdvSaveFlag = Value; }
  bool LogoutFlag() const { return FLogoutFlag; }
  void SetLogoutFlag(bool Value) { FLogoutFlag = Value; }
  // A load of every item with feedback: a running drive is stopped without asking.
  bool LoadAllFlag = false;
  bool EndOfLoadFeedback = false;
  const std::vector<AnsiString>& ConfTreeNameList() const { return FConfTreeNameList; }
  const std::vector<AnsiString>& CompatibleTrees() const { return FCompatibleTree; }
  // The "DeviceType" of the configuration loaded last; empty before.
  WideString ImportDeviceType() const;

 private:
  // The interface's Execute inside a guard: one that raises ends its command as failed
  // (the import aborted, the save refused) and leaves the control idle and usable.
  void RunInterface(TDataInterface* Interface, TExecuteControl* Control);
  void StartExecution(TDataInterface* Interface, std::int32_t Command, TDataItem* Item);
  // LoadFromDict's steps; each false when the load is refused.
  bool CheckVersion(const TSLDictionary& Info, const AnsiString& ConfigRelease);
  bool CheckPassword(const TSLDictionary& Info);
  void FilterByPermission(TSLArray& Items);
  bool CheckTrees(TSLArray& Items, const AnsiString& ConfigRelease, const AnsiString& DriveRelease);
  bool TakeItems(TSLArray& Items);
  AnsiString TreeMessage(const AnsiString& ConfigRelease) const;
  // The drive's parameter values; empty (0) without the parameter or its service.
  AnsiString ParameterText(std::uint16_t UPID) const;
  std::int64_t ParameterInt(std::uint16_t UPID) const;
  TRef<TSLDictionary> BuildInfo() const;
  // The sequence's steps (ExecuteWork is the execute control's idle handler).
  void ExecuteWork(TExecuteControl* Control);
  void SaveStep();
  void LoadStep();
  void SetExecuteState(int State);
  // The task goes on at State once what it waited for outside its step is done.
  void GoOn(int State);
  // A save's items, after the variables it saves were read.
  void CollectItems();
  // Starts a command unless one runs; false then.
  bool StartCommand(TExecuteCommand Command);
  // A load of every item (All) or the allowed ones, from the file or the given
  // dictionary (Dict); with RespProc a feedback load.
  void StartLoad(bool All, bool Dict, TConfigFeedback RespProc);
  void StartSave(bool All);
  void StartAdvancedSave(const AnsiString& AFileName, TConfigFeedback RespProc, bool RMA);
  void EndSave();
  void EndLoad();
  // Ends the load before its next item, Why naming the cause; what was not put is not.
  void EndLoadEarly(const AnsiString& Why);
  // "Error by configuration download!", why, what was not loaded, and what the drive
  // holds now.
  AnsiString LoadFailureText() const;
  // A step raised: the command ends as failed, through its end step.
  void FailCommand(const char* Message);
  // Work of a step that runs once the scheduler's step has ended, outside ExecuteWork:
  // a failure ends the command as there; false then.
  bool RunOrFail(const std::function<void()>& Work);
  // Starts the variable read before a save's items are collected; false when there is
  // nothing to read.
  bool PreReadVariables();
  bool InterfaceListed(TDataInterface* Interface) const;
  // Appends data object Index of Interface as an item; false when a check refused it.
  bool CollectItem(TDataInterface* Interface, int Index);
  bool SaveRefused(const WideString& Why);
  void AddVariablesEntry();

 private:
  void BeginStart();
  void ContinueStart(bool& Wait);
  void IdentifyOffline();
  // The tree names of the configuration; false, with the error shown, when it cannot be
  // read or has another format version. Known is false without "Trees".
  bool ReadOfflineTrees(std::vector<WideString>& Trees, AnsiString& Release, bool& Known);
  // Searches the description of every module and decides: load, ask, or refuse.
  // FromWizard: the program's version joins its name in the not-found text; TreesKnown
  // false: the configuration named no trees, which counts as not found.
  void Identify(bool Online, const AnsiString& Release, bool FromWizard, bool TreesKnown);
  // Whether every module's description was found, and found exactly.
  struct TSearchOutcome {
    bool AllFound = true;
    bool AllExact = true;
  };
  TSearchOutcome SearchTreeFiles(bool Online);
  void AcceptTrees();
  // The tree dialog, then Then with its answer while the service is still there.
  void AskTrees(TTreeDialogRequest Request, std::function<void(const TTreeDialogResult&)> Then);
  // The tree dialog's details: the modules of ListKeyword and the chosen files.
  WideString TreeDetails(const char16_t* ListKeyword) const;
  // The new-firmware question after the dialog of an online drive with missing trees; the
  // start fails after it.
  void AskForRelogin(bool NewOldReleases);
  bool ModuleExists(const WideString& AName) const;
  void ReadInstanceInfo(const TSLDictionary& Info);
  void ReadOsciInfo(const TSLDictionary& Info);
  void ReadCurveInfo(const TSLDictionary& Info);
  void SelectModuleInfo(TSLDictionary* Info);

  TRef<TSLDictionary> FCurveInfo;
  TRef<TSLDictionary> FOsciInfo;
  // Levels 1 to 5; they live inside the module data.
  std::array<TSLDictionary*, 5> FModuleInfo{};
  AnsiString FFileName;
  AnsiString FTestFileName;
  std::vector<WideString> FMotionCmdListFiles;
  std::vector<std::unique_ptr<TModuleItem>> FModuleList;
  std::vector<WideString> FAvaiableModule;
  TBasicTalkService* FTalkService = nullptr;
  TDeviceService* FStatusService = nullptr;
  // Made at the first online start: it takes an actor from the talk client.
  std::unique_ptr<TInfoNodeList> FInfoNodeList;
  TInfoNodeItem* FInfoNodeProgram = nullptr;  // an item of FInfoNodeList
  TServiceProvider FServiceProvider;
  std::vector<WideString> FRelevantDocList;
  std::int32_t FStartAddrOfCmdTabEntries = -1;
  std::int32_t FNumOfCmdTabEntries = -1;
  std::int32_t FCmdTabEraseFlash = 3;
  WideString FADFFileExt = u"adf";
  WideString FMDFFileExt;
  TRef<TSLDictionary> FDataDict;
  TDataInterface* DataInterface = nullptr;
  std::vector<TDataInterface*> FInterfaceList;
  std::map<WideString, TDataInterface*, TWideTextLess> FDataTypeList;
  std::vector<std::unique_ptr<TDataItem>> FDataItemList;
  std::unique_ptr<TExecuteControl> FExecuteControl;
  bool FExecuteFailed = false;
  // The running load: the user's Cancel waiting for the next step, why it ended early,
  // what an interface did not put, and whether an item was being put.
  bool FLoadCancelled = false;
  AnsiString FLoadEnd;
  std::vector<AnsiString> FNotLoaded;
  bool FPutStarted = false;
  TTickTimer FStopDeadline;
  TExecuteCommand FExecuteCommand = ecIdle;
  int FExecuteState = 0;
  int FExecuteIndex = 0;
  bool SaveAllFlag = false;
  bool FRMAFlag = false;
  bool FDictFlag = false;
  bool EndOfSaveFeedback = false;
  TConfigFeedback FOnEndOfSaveFeedback;
  TConfigFeedback FOnEndOfLoadFeedback;
  bool FSaveFlag = false;
  bool FReadFlag = false;
  TConfigLogHandle FLogWindowId = nullptr;
  TIntNameList FIntNameList;
  bool FActionSuccess = false;
  bool FImportAborted = false;
  bool FSaveAbort = false;
  bool FStopRequest = false;
  bool FAdvSaveFlag = false;
  bool FLogoutFlag = false;
  std::vector<AnsiString> FConfTreeNameList;
  std::vector<AnsiString> FCompatibleTree;
  TRef<TSLString> FImportDeviceType;
  std::int32_t FStartAddrOfAngCorTable = 0, FStartAddrOfAngCorTableRom = 0;
  std::int32_t FStartAddrOfRelTable = 0, FStartAddrOfRelTableRom = 0;
  std::int32_t FStartAddrOfFrictTable = 0, FStartAddrOfFrictTableRom = 0;
};

}  // namespace vt
