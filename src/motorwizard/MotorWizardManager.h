// The one motor wizard engine of the process: it finds and loads the definition file
// that belongs to a drive, builds the wizard values and parameters from it, primes them
// from the drive, decides which pages the user walks through, runs the change rules and
// named procedures, and finally writes every wizard parameter to the drive in one modify
// transaction of the parameter service. It owns its lists and the objects in them; a new
// Init discards the previous run's. Name lookups ignore letter case and find the first
// of a repeated name. The drive and its services are held by pointers that become null
// as they are freed (the drive logged out): the run goes on without them, and a final
// write under way ends as failed.
//
// Threads: the GUI thread only; the service-client callbacks run in the providers'
// tasks of the main scheduler.
#pragma once

#include <bitset>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "devices/DeviceService.h"
#include "devices/DeviceTypes.h"
#include "motorwizard/MotorWizardView.h"
#include "motorwizard/WizardItems.h"
#include "motorwizard/WizardPages.h"
#include "platform/TextConversion.h"
#include "runtime/objects/FreedNotice.h"
#include "sl/values/Dictionary.h"
#include "sl/values/RefCounting.h"

namespace vt {

class TDevice;
class TModuleService;
class TParameter;
class TParameterService;
class TServiceClient;
class TStatusService;
class TUnitService;
class TVariableService;
class TWizardCalculators;
class TWizardFinish;

// The folders definition files are looked for in; each ends with "/".
struct TWizardFolders {
  WideString MotorData;          // the data folder's "Motors_7/"
  WideString Program;            // the program folder
  WideString UserDefinitions;    // the data folder's "Motors/"
};

class TMotWizManager {
 public:
  using TProcedure = std::function<void()>;
  // Only wsStop and wsWaitStopResponse are used, by Finish.
  enum TWizardWorkState { wsReady, wsStop, wsWaitStopResponse, wsStatusRequest, wsWaitStatusResponse };

  // Also sets the accepted definition-file versions and fills the procedure table.
  TMotWizManager();
  ~TMotWizManager();
  TMotWizManager(const TMotWizManager&) = delete;
  TMotWizManager& operator=(const TMotWizManager&) = delete;

  // ---- Class registries ----
  // Add a class under a type word; no duplicate check: a lookup finds the first.
  void RegisterWizValClass(const AnsiString& AName, TWizValClass AClass);
  void RegisterWizParClass(const AnsiString& AName, TWizParClass AClass);
  // Type words compare without regard to letter case; nil for an unknown one.
  bool WizValClassExists(const AnsiString& AName) const { return GetWizValClass(AName) != nullptr; }
  TWizValClass GetWizValClass(const AnsiString& AName) const;
  bool WizParClassExists(const AnsiString& AName) const { return GetWizParClass(AName) != nullptr; }
  TWizParClass GetWizParClass(const AnsiString& AName) const;

  // ---- A run ----
  // Prepares a run for the device: finds, checks and loads its definition file (the one
  // the drive names, or with AChangeActuator one the user chooses), builds, primes and
  // runs the rules; true when the wizard window may be shown. The messages of every
  // failure have been shown.
  bool Init(TDevice* ADevice, bool AChangeActuator);
  // Builds the page catalogue; the window then binds the pages' handlers.
  void InitPages();
  // Writes the result to the drive: stops a running drive first, then one modify
  // transaction; FFinishFlag is cleared at the end (OnFinished is called then).
  void Finish();
  // How much of the running Finish is done, 0 to 100.
  int FinishPercent() const;
  void BuildChangesList();
  int GetChangedWizParCount() const { return static_cast<int>(ChangedWizParList.size()); }
  TWizardParameter* GetChangedWizParAtIndex(int Index) const { return ChangedWizParList.at(Index); }
  // Reads two drive variables through the variable service; nothing without one.
  void ReadVar(std::int32_t UPID1, std::int32_t UPID2);

  // ---- Look-ups ----
  bool GetWizParExists(const AnsiString& AName) const { return GetWizParWithName(AName) != nullptr; }
  TWizardParameter* GetWizParWithName(const AnsiString& AName) const;
  // The last parameter bound to UPID.
  TWizardParameter* GetWizParWithUPID(std::int32_t UPID) const;
  int GetWizParCount() const { return static_cast<int>(WizParList.size()); }
  TWizardParameter* GetWizParAtIndex(int Index) const { return WizParList.at(Index).get(); }
  bool GetWizValExists(const AnsiString& AName) const { return GetWizValWithName(AName) != nullptr; }
  TWizardValue* GetWizValWithName(const AnsiString& AName) const;
  int GetWizValCount() const { return static_cast<int>(WizValList.size()); }
  TWizardValue* GetWizValAtIndex(int Index) const { return WizValList.at(Index).get(); }
  // "AB_Regular" missing, or an integer value of 1.
  bool ABRegular() const;

  // ---- Pages and navigation ----
  int GetPageCount() const { return static_cast<int>(ActualWizardPageList.size()); }
  TWizardPage* GetWizardPage(int Index) const { return ActualWizardPageList.at(Index); }
  int GetPageID(int PageIndex) const;
  TSLArray* GetInfoArray(int Index) const { return GetWizardPage(Index)->FInfoArray.get(); }
  TWizardPage* GetCatalogPage(int PageID) { return CompleteWizardPageList.at(PageID).get(); }
  int GetCatalogPageCount() const { return static_cast<int>(CompleteWizardPageList.size()); }
  // The shown pages anew from the catalogue: the visible ones in the file's order, each
  // FPagePos its place among them.
  void RebuildShownPages();
  // Leaves the shown page at Index out of the walk, the page after it taking its place;
  // false, and nothing changed, when it is the only one.
  bool LeaveOutPage(int Index);
  void SelectNextPage();
  void SelectPreviousPage();
  bool GetNextEnable();
  bool GetFinishEnable();
  // Saving a module definition file is allowed: user SERVICE or DEVELOPER, a module file
  // extension, and the drive has 6255.
  bool IsMDFEnabled() const;

  // ---- Rules ----
  // The selection rules of the parameter's current choice, then its procedures.
  void ParameterChange(const AnsiString& ParameterName);
  void ValueChange(const AnsiString& ValueName);
  void SetWizParToDefault(TWizardParameter& Par) { Par.SetToDefault(); }
  // The procedure of that name (any case); none when the table has none.
  const TProcedure* FindProcedure(const AnsiString& Name) const;
  // The calculators bind their bodies here; until then a name runs nothing.
  void SetProcedure(const AnsiString& Name, TProcedure Procedure);

  // ---- Calculators the window calls itself ----
  void CalculateTorqueSensor();
  void SetPSULevels();
  void GM_CalculateMotorProperty();

  // ---- Definition files ----
  bool ChooseActuator(WideString& FileName);
  bool CheckForFirmwareCompatibility(const TSLDictionary& Dict, TParameterService& Service, bool ShowMismatch);
  void CreateMCVersionErrorMsg(std::int32_t ActualMain, std::int32_t ActualSub, std::int32_t RequiredMain,
                               std::int32_t RequiredSub);
  void CreateMCBitErrorMsg();
  // BuildModifiedList, then the file with the user's values to the save dialog's path.
  void SaveADFChanges();
  void BuildModifiedList();
  // Writes the loaded dictionary, changed, to FileName (SaveADFChanges without its dialog).
  void SaveADFChangesTo(const WideString& FileName);

  // ---- Extended parameters ----
  int GetExtWizParCount() const { return static_cast<int>(ExtWizParList.size()); }
  TWizardParameter* GetExtWizParAtIndex(int Index) const { return ExtWizParList.at(Index).get(); }
  TWizardParameter* GetExtWizParWithName(const AnsiString& AName) const;
  void AddExtWizPar(std::int32_t AUPID);
  void RemoveExtWizPar(int Index);

  // ---- Settings of the process ----
  void SetView(TMotorWizardView* View) { FView = View; }
  TMotorWizardView* View() const { return FView; }
  // Unset: the data folders of the program's folder variables.
  std::optional<TWizardFolders> Folders;
  TWizardFolders CurrentFolders() const;
  AnsiString CompanyPrefix, CaptionSuffix;  // the company texts of item captions
  // The drive must have stopped within this time after Finish asked.
  std::chrono::milliseconds StopTimeout{10000};
  // Told when a Finish has ended (FFinishFlag cleared).
  std::function<void()> OnFinished;

  bool FInitializing = false;  // set by the caller before Init
  bool FFinishFlag = false;    // the final write runs
  bool FChangeActuator = false;
  bool FLastPageVisited = false;
  bool FModuleWizard = false;
  bool FSliderChanged = false;
  std::int32_t FPageIndex = 0;
  AnsiString FADFName, FMDFName;  // the loaded file, without folder and extension
  WideString FADFFileExt, FMDFFileExt;  // "." and the module service's extension
  WideString FLoadedFile;  // full path of the loaded file
  std::int32_t FMotFileMCMainVersion = 0, FMotFileMCSubVersion = 0;
  TWizardWorkState WorkState = wsReady;
  TRef<TSLDictionary> InADFDict;
  TRef<TSLArray> InWizValArray, InWizParArray, InExtWizParArray;
  std::vector<TWizardParameter*> ModifiedWizParList;
  std::vector<TWizardValue*> ModifiedWizValList;
  // Failures of the last Finish, one line each (also logged).
  std::vector<AnsiString> FinishFailures;

  // Each none once freed.
  TDevice* Device() const { return FDevice; }
  TParameterService* ParameterService() const;
  TUnitService* UnitService() const;
  TStatusService* StatusService() const;
  // Why the run's drive cannot be written: empty while it is there as the run found it;
  // else that it was logged out, or that it is not online any more.
  AnsiString DriveUnavailable() const;

 private:
  friend class TWizardFinish;
  using TClassList = std::vector<std::pair<AnsiString, const TWizItemClassInfo*>>;
  static const TWizItemClassInfo* Find(const TClassList& List, const AnsiString& AName);

  // Init's parts.
  void TakeServices(TDevice* ADevice);
  // The path of the file to load; empty with Load false when nothing is to be loaded but
  // the run goes on; none when Init ends with false.
  std::optional<WideString> LocateDefinitionFile();
  std::optional<WideString> LocateModuleFile(const WideString& ModuleName);
  std::optional<WideString> LocateActuatorFile(const WideString& ActuatorName);
  std::optional<WideString> OpenChecked(const WideString& Path, bool ShowMismatch);
  // Runs a step the search shows and gives its result; none when the drive went while it
  // was open, which ends the search.
  template <class TStep>
  auto OnDrive(TStep&& Step) -> std::optional<std::invoke_result_t<TStep>>;
  // Shows Text, a step like the others: false when the drive went while it was open.
  bool ToldOnDrive(const WideString& Text);
  void LoadDefinitionFile(const WideString& Path);
  // The array of the loaded dictionary under Key; none when it has none.
  TRef<TSLArray> DefinitionArray(const char16_t* Key) const;
  void BuildItems();
  void BuildPages();
  void PrimeParameters();
  void ComposeSlider();
  void HomingModeOfNewActuator();
  void RunAllRules();
  // An actuator page shown whose stator or slider choice offers the user nothing: the
  // refusal's text naming the file and the choice; empty when every choice has items.
  AnsiString EmptyActuatorChoice() const;
  bool DriveHasParameter(std::int32_t UPID) const;
  AnsiString UserName() const;

  // The loaded dictionary with the modified items' values, the chosen items' assignments
  // and the extended parameters, after BuildModifiedList.
  void ApplyChangesToDefinition();
  // Makes the loaded dictionary a copy of its own, the items keeping the file's arrays.
  void DetachDefinition();
  void RunProcedures(const TSLArray* OnChange);
  void ParameterChangeAt(const AnsiString& ParameterName, int Depth);
  void AssignRule(const AnsiString& Name, const TSLObject& Value, bool OnSelect, int Depth);

  TClassList WizValClassList, WizParClassList;
  std::vector<std::pair<AnsiString, TProcedure>> ProcedureList;
  std::vector<std::unique_ptr<TWizardPage>> CompleteWizardPageList;
  std::vector<TWizardPage*> ActualWizardPageList;
  std::vector<std::unique_ptr<TWizardParameter>> WizParList, ExtWizParList;
  std::vector<std::unique_ptr<TWizardValue>> WizValList;
  std::vector<TWizardParameter*> ChangedWizParList;
  // The first item of each upper-cased name: rules look names up at every step.
  std::unordered_map<AnsiString, TWizardParameter*> FParIndex;
  std::unordered_map<AnsiString, TWizardValue*> FValIndex;
  // The file the last check read, kept for the load that follows it.
  WideString FCheckedPath;
  TRef<TSLDictionary> FCheckedDict;

  TFreedPtr<TDevice> FDevice;
  TDeviceType FDeviceType = dtUnknown;  // as the run found it
  TServicePtr<TParameterService> FParameterService;
  TServicePtr<TUnitService> FUnitService;
  TServicePtr<TStatusService> FStatusService;
  TServicePtr<TModuleService> FModuleService;
  TServicePtr<TVariableService> FVariableService;
  TMotorWizardView* FView = nullptr;
  std::unique_ptr<TWizardFinish> FFinish;
  std::unique_ptr<TWizardCalculators> FCalculators;
  std::unique_ptr<TServiceClient> FVariableClient;
  std::int32_t FUPID1 = 0, FUPID2 = 0;
};

// The definition-file versions the engine accepts.
const std::bitset<256>& AcceptedDefinitionFileVersions();

// Made by the start-up, lives until the process ends.
extern std::unique_ptr<TMotWizManager> MotWizardManager;

// The manager with the value classes "DOUBLE", "STRING", "INTEGER" and the parameter
// classes "DOUBLE", "STRING", "ENUM", "BOOLEAN", "FloatIEEE754".
std::unique_ptr<TMotWizManager> CreateMotWizManager();

}  // namespace vt
