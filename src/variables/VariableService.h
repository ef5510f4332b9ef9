// The variable service of a device ("VariableService"): the drive's variables in a tree
// of sections, built at start-up from the "VariableArray" of the drive's module
// descriptions, below a section "User Defined" for the user's own. It finds variables by
// device UPID (the number sent to the drive) and by name (the master UPID in decimal),
// decides by the user's level which sections are shown, and reads and writes the values
// in passes: a client opens a batch, marks variables or a section's range, and closes
// it; at the outermost close the service's own client puts every waiting request into
// one talk actor, and the answers reach every client in one update of the provider. It
// owns the drive's multi-value reader and offers the data interface "Variables".
//
// Threads: the GUI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "devices/DeviceService.h"
#include "devices/SiblingServices.h"
#include "devices/services/VariableSections.h"
#include "parameters/data/ParameterTreeData.h"
#include "parameters/service/ParameterVariables.h"
#include "platform/TextConversion.h"
#include "runtime/objects/FreedNotice.h"
#include "runtime/tasks/Services.h"
#include "runtime/tasks/Tasks.h"

namespace vt {

class TActorCursor;
class TBasicTalkService;
class TDirItem;
class TParameterService;
class TReadMultValue;
class TSLNamedCollection;
class TSLRecord;
class TTalkActor;
class TUnitService;
class TVarItem;
class TVariableDataInterface;
class TVariableService;

// What changed since the last update notification; a set of bits.
enum TVariableChangeInfo : std::uint8_t { vciModified, vciCreated, vciDeleted, vciDirChange };

// The save-all run of the variables, as far as the end of a pass continues it; the
// save-all dialog sets it while it runs.
class TSaveAllRun {
 public:
  virtual ~TSaveAllRun() = default;
  // Read requests were placed on Service and their answer is awaited.
  virtual bool SaveFlag(const TVariableService* Service) const = 0;
  virtual void Continue() = 0;
};
// None until set; not owned.
void SetSaveAllRun(TSaveAllRun* Run);
TSaveAllRun* SaveAllRun();

class TVariableService : public TDeviceService,
                         public TVariableUPIDs,
                         public TVariableReadService,
                         public TConfigurationVariables,
                         public TMultiValueReaderOwner,
                         public TParameterVariables {
 public:
  enum TStatus : std::uint8_t { stReady, stUpdValResp };

  // Makes the provider "Variable Service", its own client, the service's node below the
  // device's (captioned by the settings' "Caption", shown only when their "Visible" is
  // true), the data interface "Variables" and the multi-value reader.
  TVariableService(TDevice* AOwner, TSLDictionary* AProfDict);
  // Frees the reader, then the sections, then takes the node out of the device's.
  ~TVariableService() override;

  const char* ClassName() const override { return "TVariableService"; }

  // While stopped: with the device's talk, module, unit and parameter services present the
  // service is starting; without one it fails ("couldn't start variable service: a
  // required device service is missing" in the debug log). While starting: a firmware
  // that switches the service off disables it and hides its node; a user who may
  // neither read nor write hides the node; once the four have started, the data
  // interface is registered, the tree is built, the help texts' UPID references are
  // resolved (the parameters' first) and the service has started. A failing build is
  // shown in a message box and leaves the service in dsError.
  void StartUp(bool& Wait) override;
  // While a pass runs: Wait, and the service stops when it ends.
  void ShutDown(bool& Wait) override;
  void Kill() override { SetServiceStatus(dsStopped); }

  // ---- Building the tree ----
  // Rebuilds the sections: "User Defined" (level field 5, everybody reads it), then each
  // firmware module's variables in module order (LoadVariables) until a module without
  // "VariableArray".
  void LoadVariableFromTrees();
  // The records of the description's "VariableArray" in order, TreeName naming their
  // module; false (nothing read) without the key. Each record needs "Caption", "UPID",
  // "Level" and "Permission" ("AppFlags" is optional). A section record ("DIRECTORY",
  // "CAPDIR", "RADIODIR16", "RADIODIR8", "RADIODIRBIT", any letter case) makes the
  // current section, named with its UPID; a variable record goes into the current
  // section, named with its UPID, configured by the record; an enumeration child goes to
  // the last enumeration of its width made before it; any other record is passed over.
  // Runs after LoadVariableFromTrees has made "User Defined", the first current section.
  bool LoadVariables(const TSLNamedCollection& Description, const AnsiString& TreeName);
  // A section at Level (its FLevel): below the nearest section made before it at Level - 1, or at
  // the top for level 1 or when there is none; shown when the user may read it. Raises
  // as CheckNewDir.
  TDirItem* CreateDir(const AnsiString& AName, const AnsiString& ACaption, std::uint8_t APermission,
                      bool AUserDefined, std::int32_t ALevel);
  // Raises "%s.CreateDir: variable section with name '%s' allready exists" when a section
  // has that name or, for a user's section, a top section has that caption: configurations
  // and the tree find a user's section by its caption, which must name it alone.
  void CheckNewDir(const AnsiString& AName, const AnsiString& ACaption, bool AUserDefined) const;
  [[noreturn]] void RaiseDirExists(const AnsiString& AName) const;
  // The section of that name (FindDir) deleted; nothing when there is none.
  void DeleteDir(const AnsiString& AName);
  // "<UPID>" and five digits in a parameter's or variable's help texts become the UPID text and caption
  // of the parameter of that master UPID, else of the variable of that name; a tag that
  // names neither loses the tag, one without digits too.
  void ReplaceMasterUPID();
  // What a "<UPID>" tag of that UPID becomes: the parameter's UPID text and caption, else
  // the variable's of that name in decimal; none when neither exists.
  std::optional<AnsiString> UPIDReference(std::int32_t UPID) const;

  // ---- Look-ups; none when nothing matches ----
  // By name among the top sections and their direct subsections.
  TDirItem* FindDir(const AnsiString& AName) const;
  bool DirExists(const AnsiString& AName) const { return FindDir(AName) != nullptr; }
  // The first top section with exactly that caption.
  TDirItem* FindDirWithCaption(const AnsiString& ACaption) const;
  // The first variable of that name in the top sections (not their subsections).
  TVarItem* FindVariable(const AnsiString& AName) const;
  // The first variable with that device UPID, depth first: a section's own variables
  // before its subsections, sections in order.
  TVarItem* FindVarWithDeviceUPID(std::int32_t UPID) const;
  // The next (previous) variable of the top sections after (before) AVar whose caption
  // holds AText, letter case ignored; from the first (last) with none. No wrap-around.
  TVarItem* FindNextWithCaption(const TVarItem* AVar, const AnsiString& AText) const;
  TVarItem* FindPreviousWithCaption(const TVarItem* AVar, const AnsiString& AText) const;
  int DirCount() const { return static_cast<int>(FDirList.size()); }
  // Raises "%s.GetDirItem: index (%d) out of bounds (%d)".
  TDirItem* GetDirItem(int Index) const;
  // Every section at every depth, depth first: a section before its subsections, the
  // top sections in order.
  void ForEachSection(const std::function<void(TDirItem&)>& Visit) const;

  // The masks of the device's user level: a section or variable is readable when its
  // permission shares a bit with the read mask.
  std::uint8_t GetPermissionRead() const;
  std::uint8_t GetPermissionWrite() const;

  // ---- Value requests ----
  // Opens a batch; raises "%s.BeginUpdate: previous update not completed" while a pass runs.
  void PrepareValueRequest() override;
  // Closes one; the outermost close asks the service's client for a pass. Raises
  // "%s.EndOfUpdate: missing previous BeginUpdate" without an open batch.
  void ExecuteValueRequest() override;
  bool UpdateRunning() const override { return FUpdateRunning; }
  // Requests are waiting for the next pass.
  bool UpdateRequested() const override { return FUpdateRequest; }
  void SetUpdateRequest() { FUpdateRequest = true; }
  TStatus Status() const { return FStatus; }

  // ---- What a configuration save reads ----
  bool RequestVariableRead(const AnsiString& Name) override;
  AnsiString SectionOfVariable(const AnsiString& Name) const override;

  // ---- The multi-value reader ----
  // None once destroyed.
  TReadMultValue* ReadMultValue() const { return FReadMultValue.get(); }
  void SetWaitforDestroy() override;
  void DestroyMultiRead() override;

  // ---- What the UPID-valued parameters ask ----
  bool MasterOfDeviceUPID(std::int32_t DeviceUPID, std::int32_t& MasterUPID) const override;
  bool DeviceOfMasterUPID(std::int32_t MasterUPID, std::int32_t& DeviceUPID) const override;

  // ---- What the parameter view asks (VariablesForParameters.cpp) ----
  std::optional<TNamedVariable> ReadableVariable(std::int32_t DeviceUPID, std::uint8_t Permission) const override;
  std::optional<TVariableScale> IntegerVariableScale(std::int32_t DeviceUPID, TUnitSystem System) const override;
  std::vector<AnsiString> UserSectionCaptions() const override;
  void CopyParameterToSections(const AnsiString& Caption, TParameter* Parameter) override;

  // The drive's time stamp (variables 611 and 610) as the device manager's trigger time,
  // scaled and shifted by the parameters 2062, 2061 and 2060. Nothing changes while 611
  // or 610 is missing or not read; a failure is shown with the service's error code.
  void EvalGlobalTriggerValue();

  // ---- Changes and clients ----
  void AddChangeInfo(TVariableChangeInfo Info) { FChangeInfo |= static_cast<std::uint8_t>(1u << Info); }
  bool HasChangeInfo(TVariableChangeInfo Info) const { return (FChangeInfo & (1u << Info)) != 0; }
  TServiceProvider& Provider() { return FServiceProvider; }
  TVariableDataInterface& DataInterface() { return *FDataInterface; }
  // Found by the commander's search; the views select it once.
  TFreedPtr<TVarItem> FSearchedVariable;

  // The sibling services the variables convert and talk with; none while the device
  // lacks them.
  const TUnitService* UnitService() const;
  const TParameterService* ParameterService() const;
  const TBasicTalkService* TalkService() const;

 private:
  void LoadVariableRecord(const TSLRecord& Record, const AnsiString& TreeName);
  void ClearDirs();
  void ProviderUpdateDone();
  void SectionFreed(const TDirItem* Dir);
  void ProviderExecuteJob(std::int32_t InfoTag, const AnsiString& InfoStr);

  // ---- The passes (VariableRequests.cpp) ----
  void InternalClientExecute();
  // Whether a pass can reach the drive now.
  bool CanSend() const;
  // Puts every waiting request into one actor and executes it.
  void UpdateValues();
  void PutSection(TDirItem& Dir, TTalkActor& Actor);
  void UpdateValuesResponse(TTalkActor* Actor);
  void TakeSection(TDirItem& Dir, TActorCursor& Answers);
  // What ends every pass: the clients hear of it and whoever waited for it goes on.
  void EndOfPass();
  // A device offline by type never gets there: its requests are dropped, once told.
  void DropRequests();
  // The requests wait for the drive with the provider free: the client asks again later.
  void ArmRetry();
  void RetryStep(TMxTask* Task);

  TServiceProvider FServiceProvider;
  TServiceClient FInternalClient;
  std::unique_ptr<TVariableDataInterface> FDataInterface;
  std::unique_ptr<TReadMultValue> FReadMultValue;
  std::unique_ptr<TTalkActor> FActor;  // the running pass's
  std::vector<std::unique_ptr<TDirItem>> FDirList;  // the top sections, in tree order
  TDirItem* FLastDir = nullptr;                     // the section made last
  // The enumeration made last of each width (8, 16, 32 bits), which the children join.
  TVarItem* FLastEnum[3] = {nullptr, nullptr, nullptr};
  std::uint8_t FChangeInfo = 0;
  TStatus FStatus = stReady;
  bool FUpdateRunning = false;
  bool FUpdateRequest = false;
  std::int32_t FUpdateCounter = 0;
  bool FShutDownRequest = false;
  // The pass answered a top section holding the time stamp's high half.
  bool FTimeStampAnswered = false;
  std::unique_ptr<TMxTask> FRetryTask;
  TMxSignal FRetrySignal;
  bool FRetryArmed = false;
  bool FRetryDue = false;
  // The multi-value reader lets go of a section as it is freed.
  TFreedWatch<TDirItem> FSectionFreed{[this](const TDirItem* Dir) { SectionFreed(Dir); }};
};

}  // namespace vt
