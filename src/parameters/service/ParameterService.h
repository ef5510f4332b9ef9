// The parameter service of a device ("ParameterService"): it builds the device's
// parameter tree from the module descriptions the drive's firmware names, keeps the
// nodes in two indexes (by master UPID, the number the whole program names a parameter
// by, and by device UPID, the number sent to the drive), and decides which parameters
// and folders are shown, by the visibility flags and the user's level. It is the one
// way to the drive's parameters: clients open read, write and save transactions, mark
// nodes, and the work list carries them to and from the drive one telegram at a time.
// While the device logs in it reads every parameter; afterwards it rereads those the
// drive reports as changed.
//
// Threads: the GUI thread only; the provider's task, the talk actor's answers and the
// script task are steps of the main scheduler.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "devices/DeviceService.h"
#include "devices/SiblingServices.h"
#include "parameters/service/ParameterIndex.h"
#include "parameters/service/ParameterTelegrams.h"
#include "parameters/values/DirectoryParameters.h"
#include "parameters/values/VisibilityFlags.h"
#include "platform/TextConversion.h"
#include "runtime/tasks/Services.h"
#include "sl/values/Arrays.h"
#include "sl/values/RefCounting.h"

namespace vt {

class TBasicTalkService;
class TModuleService;
class TParameterDataInterface;
class TScriptTaskInterface;
class TSLNamedCollection;
class TSLRecord;
class TStatusService;
class TTalkActor;

// The transaction the service is in.
enum TParameterServiceState : std::uint8_t {
  stReady,
  stUpdate,       // reading
  stModify,       // writing
  stSave,         // a save transaction
  stDefaultPars,  // the default procedure runs
  stRefreshPars,  // declared; never entered
};

// The step of the start-up sequence the internal client runs.
enum TInternalClientState : std::uint8_t { icsIdle, icsStart, icsNodes, icsTrees, icsPreload };

// Caption and node of each class listed.
using TParameterClassList = std::vector<std::pair<AnsiString, TParameter*>>;

// A parameter a work list could not read or write, with the answer's status (the
// drive's or the link's); ParStatusNotSent, ParStatusNotStopped or ParStatusCancelled when
// no telegram went out.
struct TParameterFailure {
  TParameter* Parameter = nullptr;
  std::uint8_t Status = 0;
};

// The user's text for a value that did not reach the drive: "Parameter '<caption>' (UPID
// <master UPID>h) was not written: " and the status, or the lost connection.
AnsiString WriteFailureText(const TParameter& Parameter, std::uint8_t Status);
// The same for a value that could not be read: "... could not be read: " and why.
AnsiString ReadFailureText(const TParameter& Parameter, std::uint8_t Status);
// "Parameter '<caption>' (UPID <master UPID>h) ", What, ": " and why.
AnsiString ParameterFailureText(const TParameter& Parameter, const char* What, std::uint8_t Status);
// Why a login ended: "Login failed: parameter '<caption>' (UPID <UPID>h) could not be
// read: " and the status, or the lost connection; for a list of Count parameters read
// together, "the list of <Count> parameters from '<caption>' (UPID <UPID>h)" instead.
AnsiString LoginReadFailureText(const TParameter& First, std::size_t Count, std::uint8_t Status);

class TReadMultParameter;

class TParameterService : public TDeviceService, public TParameterValues, public TParameterRefresh {
 public:
  // Makes the provider "Parameter Service", the indexes, the visibility controller and
  // the root, whose model node goes below the device's, captioned by the settings'
  // "Caption" and shown only when their "Visible" is true; takes the talk actor
  // "Parameter Service Actor" from the talk client, when there is one.
  TParameterService(TDevice* AOwner, TSLDictionary* AProfDict);
  // Frees the tree, then the indexes, and gives the actor back.
  ~TParameterService() override;

  const char* ClassName() const override { return "TParameterService"; }

  // The device is online.
  void Initialize() override;
  // While stopped: with the device's talk, module, unit and status services present the
  // service makes its telegram patterns for the drive's protocol and is starting;
  // without one it fails ("couldn't start parameter service: a required service is
  // missing" in the debug log). While starting, once those four have started: the
  // internal client runs the start-up sequence (init script, tree, every parameter
  // read) and the service reports dsStarted, or dsError (Wait).
  void StartUp(bool& Wait) override;
  // A started service stops and takes the root's node out of the device's.
  void ShutDown(bool& Wait) override;
  void Kill() override { SetServiceStatus(dsStopped); }

  // ---- Building the tree ----
  // One module tree: its name joins the tree list, its "Units" go to the unit service,
  // its "VisibilityFlags" to the controller, then its parameters. A failure is shown in
  // a message box and ends this module's load: none of its units, flags or nodes stays, nor
  // its name in the tree list.
  void LoadTree(const AnsiString& Name, const TSLNamedCollection& Data);
  // The records of "ParameterArray" in order, each one below the last node of the level
  // above it, so a record may be at most one level deeper than the one before. A record
  // at level 0 or deeper raises "%s.LoadTree: can't insert parameter '%s' at level %d".
  // A node joins the indexes only once built and placed; a failing record takes every
  // node of this load back out of the tree and the indexes.
  void LoadParameters(const TSLNamedCollection& Data);
  void LoadWhole(const AnsiString& Name, const TSLNamedCollection& Data);
  // Every module of the module service, in its order, below the root; then the nodes
  // learn whether the device is online, and the script queue runs with Done as its end.
  void RebuildParameterTree(std::function<void()> Done);
  // The visibility update, then the script queue with Done as its end.
  void UpdateTree(std::function<void()> Done);

  // ---- Scripts: SL blocks run one after the other in the service's script task ----
  // Appends the init script, which names the device and the parameter and unit
  // services' script objects for the tree scripts.
  void QueueInitScript();
  // Runs the queue from its first block, then empties it and calls Done. A block whose
  // script fails is logged and the queue goes on.
  void ExecuteScripts(std::function<void()> Done);
  int ScriptQueueCount() const { return FScriptQueue->GetCount(); }

  // ---- Transactions ----
  // Each takes the calling client, which must be the provider's current client (else
  // "%s.%s: caller isn't the current client"), and the state the operation needs (else
  // "%s.%s: not allowed in current state"); the state stays as it was. A client runs in
  // its own turn at the provider: it opens the transaction, marks nodes, waits, then
  // executes, and its notify event hears of the end (the end may come within Execute).
  // Nothing happens unless the service has started and no transaction is open; opens
  // a read. A failing client check leaves the service ready.
  void PrepareUpdate(TServiceClient* Client);
  // Marks a node that is not valid and not yet marked for reading; ignored before the
  // first PrepareUpdate.
  void ParameterUpdate(TParameter* Node, TServiceClient* Client);
  void ExecuteUpdate(TServiceClient* Client);
  void DiscardUpdate(TServiceClient* Client);
  void PrepareModify(TServiceClient* Client);
  // Marks a node for writing once.
  void ParameterModify(TParameter* Node, TServiceClient* Client);
  void ExecuteModify(TServiceClient* Client);
  void DiscardModify(TServiceClient* Client);
  // Opens a save transaction with an empty work list, so that ExecuteSave always ends.
  void PrepareSave(TServiceClient* Client);
  void ExecuteSave(TServiceClient* Client);
  // Clears the node's valid flag; only the client is checked.
  void ParameterInvalidate(TParameter* Node, TServiceClient* Client);
  bool IsReady() const { return FState == stReady && FServiceStatus == dsStarted; }
  TParameterServiceState State() const { return FState; }

  // ---- The work list ----
  // Reads every parameter of the tree (no radio options; safety parameters only
  // offline); raises "%s.%s: not allowed in current state" unless ready.
  void LoadPreloadParameters();
  // Works the list off from the current item: the online step sends the next item's
  // telegram (after the stop question when a write needs a stopped drive), the offline
  // step takes defaults or commits new values at once. Items that send nothing are
  // passed over in a loop.
  void ParameterWorkExecute();
  // The end of a list: the current client hears of it, every client is updated, the
  // service is ready.
  void ParameterWorkNotify();
  const std::vector<TParameter*>& WorkList() const { return ParameterWorkList; }
  // The item of the list being worked off: how far the list has come.
  std::size_t WorkIndex() const { return ParameterWorkIndex; }
  // The parameters the last list could not read or write, in list order: a client tells
  // from it whether its transaction reached the drive. Each failure goes to the debug
  // log; after the start a list's failures, read or write, are shown to the user in one
  // message when the list ends, except while a configuration loads, whose report names
  // them. Nothing a failed answer
  // carried is committed, and a write the drive did not confirm is read back, so that
  // what is shown is what the drive holds.
  const std::vector<TParameterFailure>& FailedParameters() const { return FFailures; }
  // A failed answer after the start, listed and logged; the batched reader's too.
  void NoteFailure(TParameter* Item, std::uint8_t Status);
  // While a configuration loads, its report names the failed writes instead of a message.
  void SetLoadingConfiguration(bool Value) { FLoadingConfiguration = Value; }
  bool LoadingConfiguration() const { return FLoadingConfiguration; }
  // The open write list sends nothing more once its telegram in flight is answered; what
  // it had not sent is listed as failed with ParStatusCancelled.
  void CancelWrite() { FCancelWrite = FState == stModify; }

  // ---- The changed-parameter poll ----
  // Asked for by the status service while the drive reports changes: the check takes its
  // turn at the provider, as the clients do, so that a user's read or write waits for it
  // and it for theirs. In its turn, with the service ready, it sends the poll (get mode
  // 0x13) and rereads what the answer names; the turn ends with the reread, or at once
  // when there is nothing to read. A poll that failed, or whose answer names no
  // parameter in whole, may have taken the drive's list with it: every parameter is
  // reread.
  void RefreshParameters() override;

  // ---- Look-ups; none when nothing matches ----
  TParameter* FindParameter(std::int32_t MasterUPID) const { return FParameterList.Find(MasterUPID); }
  TParameter* FindParameterWithDeviceUPID(std::int32_t UPID) const { return FDevParameterList.Find(UPID); }
  // The next (previous) node of the device index whose caption holds Text, in any
  // letter case, after (before) Node's entry; from the first (last) entry without Node.
  TParameter* FindNextWithCaption(const TParameter* Node, const AnsiString& Text) const;
  TParameter* FindPreviousWithCaption(const TParameter* Node, const AnsiString& Text) const;
  // The first class root (a plain folder at level 1) of exactly that caption.
  TParameter* FindClassRoot(const AnsiString& Caption) const;
  int GetClassCount() const { return static_cast<int>(FClassList.size()); }
  TParameter* GetClassRoot(int Index) const { return FClassList.at(static_cast<std::size_t>(Index)); }
  // Every class folder ("ClassDir"), in index order.
  void GetClassList(TParameterClassList& List) const;
  // Every plain folder that is a safety parameter, in index order.
  void GetSafetyClassList(TParameterClassList& List) const;
  // Whether a direct child of the safety group's folder holds a new value not yet
  // written; false for a caption that names no safety group.
  bool IsSafetyGroupChanged(const AnsiString& GroupCaption);
  // Every node below the root, pre-order.
  void ForEachParameter(const TParameterCallback& Callback);

  // ---- Visibility ----
  // Evaluates the flags until they settle (raises "Visibility update needs to many
  // recursions!" when they do not), marks every node visible unless its flag is false,
  // and shows the folders the user's level may read.
  void UpdateVisibility();

  // ---- Telegrams ----
  // Clears the actor, puts Payload into the get (set) pattern and executes the actor;
  // OnResponse runs once the answer or the link's failure is back. One request at a
  // time: the next is sent from the previous answer's handler. A drive whose protocol
  // has no parameter telegrams, or a service without an actor, gets nothing: the error
  // goes to the debug log and the result is false.
  bool GetRequest(const std::string& Payload, TActorEvent OnResponse);
  bool SetRequest(const std::string& Payload, TActorEvent OnResponse);
  // The answer data of the get request in Actor (empty for an error status but A4).
  std::string GetResponse(const TTalkActor& AActor) const;
  TTalkActor* GetActor() const { return Actor.get(); }
  // The batched reader of the work list, used while reading when the device allows it.
  TReadMultParameter* ReadMultParameter() const { return FReadMultParameter.get(); }
  // None before the start.
  const TParameterServiceCollection* ParServiceCollection() const { return FParServiceCollection.get(); }

  void AbortLogin() { SetServiceStatus(dsError); }
  // Ends the login because the read of Count parameters from First failed with Status,
  // and says why.
  void AbortLogin(const TParameter& First, std::size_t Count, std::uint8_t Status);
  void SetChangeFlags() { FFlagChanged = FDataChanged = true; }

  // ---- What the device reads ----
  void ClearReadFlag() override { ReadFlag = false; }
  bool ParameterExists(std::uint16_t AUPID) const override { return FindParameter(AUPID) != nullptr; }
  // Raise "%s.GetIntValue: parameter %d not found" (and GetTextValue).
  std::int64_t GetIntValue(std::uint16_t AUPID) const override;
  AnsiString GetTextValue(std::uint16_t AUPID) const override;

  // ---- Defaults (DefaultParameters.cpp); instance mask bits: 0x01 OS, 0x02 MC, 0x04
  // INTF, 0x08 APP, 0x10 safety ----
  // Online and ready: runs the archive's default script in the service's own default
  // task with the device's name and the mask, in state stDefaultPars; otherwise only
  // the mask is kept.
  void DefaultParameters(std::uint8_t Mask, bool Debug);
  // The default script's end: its failure is shown with the script's words (which name
  // the instances the drive did not confirm); a whole run of MC without OS goes on with
  // the rotary defaults. Then, either way, what may have been defaulted is read back:
  // every parameter when the mask has an instance, and a started safety service is asked
  // for its data.
  void ScriptTaskResponse(TScriptTaskInterface* Task);
  // One rotary operating-system default (set mode 0x03) per answer, 0x0800 to 0x0808;
  // the parameters the drive did not confirm are named in one message at the end, and
  // the reread follows.
  void DefaultRotativeOSParameterReq();
  void DefaultRotativeOSParameterRec(TTalkActor* AActor);
  // Whether every parameter of the masked instances with a stored writable value holds
  // its default (floats and folders without a value are not compared).
  bool AreAllDefaultValues(std::uint8_t Mask) const;
  // An offline device's defaults, without telegrams.
  void DefaultParameterOffline(std::uint8_t Mask);
  std::uint8_t SelInstancesToBeDefaulted = 0;
  // Before the reread, default the rotary operating-system parameters.
  bool DefRotFlag = false;
  int OSParCounter = 0;

  // ---- Raw data, help-text references, the safety string (RawDataImport.cpp,
  // SafetyParameters.cpp) ----
  // Takes the parameter lines of a raw-data file (".pvl") into their nodes and writes
  // them to the drive as one write. Only a started, ready service imports, else "%s.%s:
  // not allowed in current state". Every line is checked before any is taken: a UPID or
  // value that is not hexadecimal refuses the whole file with its line number (nothing
  // taken, nothing sent). A line no node can take shows "$<UPID> coud not be written"
  // and the import goes on. Once the clients have heard of the write, "finish with
  // import RawData" is shown; where a value did not reach the drive, the failures'
  // message says instead that the drive holds part of the file's values. While the
  // connection is lost nothing is taken, and a message says so.
  void SetParameterValue_PVL(const std::vector<AnsiString>& Lines);
  // A raw-data import's write runs; cleared with the message at the next client update.
  bool PVL_Flag = false;
  // Names what a UPID refers to; none: the tag goes.
  using TUPIDReference = std::function<std::optional<AnsiString>(std::int32_t UPID)>;
  // Resolves "<UPID>" followed by five decimal digits (or "$" and four hexadecimal ones) in every node's help texts, in
  // every language, to what Reference names (the variable service's names parameters, then
  // variables); a tag that names nothing, or is not followed by digits, is removed.
  void ReplaceMasterUPID(const TUPIDReference& Reference);
  // The same in one object's help texts.
  static void ReplaceMasterUPID(TPropertyList& Texts, const TUPIDReference& Reference);
  // The same in one text; the five characters after a tag are a decimal UPID or "$" and
  // a hexadecimal one.
  static void ReplaceUPIDTags(AnsiString& Text, const TUPIDReference& Reference);
  // The parameter's UPID text, " (", its caption and ")"; none without that parameter.
  std::optional<AnsiString> UPIDReference(std::int32_t MasterUPID) const;
  // The safety parameters (application flag 0x80, master UPID below 0xFFFF) as the
  // safety module's string: ordered by their sort key as hexadecimal text, each one's
  // new value (numbers highest byte first); 0x47CE, the string's own check, left out.
  AnsiString GetSafetyParameters();
  // One safety parameter's required value as the string holds it: a number highest byte
  // first, a text filled to its size.
  static AnsiString SafetyImageBytes(TParameter& Node);
  // The safety module's string into the safety parameters (0x47CE included), each from
  // its position; with Login also as their new values.
  void SetSafetyParameters(const AnsiString& Text, bool Login);
  // The length of the module's string: up to the end of its last parameter, 0x47CE included.
  std::size_t SafetyImageSize();
  // Whether every safety parameter but 0x47CE holds no new value of its own.
  bool AreSafetyParsActual();
  // The value of Name in the application flag list ("name=value" entries) as a decimal
  // integer; 0 for a name without an entry or a value that is no number.
  std::int32_t GetApplicationFlag(const AnsiString& Name) const;
  std::vector<AnsiString> FApplicationFlagList;
  // The nearest node below the master UPID, none when there is none down to 0.
  TParameter* FindParameterBelow(std::int32_t MasterUPID) const;

  TRootDirParameter* TreeRoot() const { return FTreeRoot.get(); }
  // "Parameters": the classes of the tree in configuration files.
  TParameterDataInterface* DataInterface() const { return FDataInterface.get(); }
  TVisibilityController& VisibilityController() { return FVisibilityController; }
  TServiceProvider& Provider() { return FServiceProvider; }
  const TParameterIndex& ParameterList() const { return FParameterList; }
  const TParameterIndex& DevParameterList() const { return FDevParameterList; }
  const std::vector<AnsiString>& TreeList() const { return FTreeList; }
  bool OnLine() const { return FOnLine; }
  bool TreeChanged() const { return FTreeChanged; }
  bool FlagChanged() const { return FFlagChanged; }
  bool DataChanged() const { return FDataChanged; }

  // The nodes a changed-UPID answer names (16-bit UPIDs, low byte first; a trailing odd
  // byte is ignored), in order: a node named twice is listed twice. A UPID without a node
  // of its own names the nearest string parameter below it, listed once, since a text
  // spans the UPIDs above its own; any other UPID is skipped.
  std::vector<TParameter*> ChangedParameters(std::string_view Data) const;

  // A read of parameters by a default run, a refresh or a full re-read is running.
  bool ReadFlag = false;
  // A parameter was written, or modified offline.
  bool FModifiedParaFlag = false;
  // Set by the motor wizard; cleared when a work list is done.
  bool FWizardListFlag = false;
  // A default run has finished and its re-read runs.
  bool ParameterDefaulted = false;
  // Changed parameters are being reread.
  bool ParameterRefresh = false;
  // A default run started and no changed-parameter answer has come since.
  bool FDefaultFlag = false;
  // Entered values are not clamped to the description's range (only developers set it).
  bool SuppressParRangeCheck = false;
  // The parameter a find or a wizard moved to: the views select it at their next
  // rebuild, and the one that shows it clears it. None while there is none.
  TParameter* FSearchedParameter = nullptr;
  // The names of the last actuator and module definition files, for the motor wizard.
  AnsiString ADFOldName;
  AnsiString MDFOldName;

 private:
  // Builds the node of one record, places it below Current and enters it in the indexes.
  TParameter* InsertRecord(TParameter* Current, const TSLRecord& Record);
  // Every node's FIndex from its main-index position, and the class list.
  void RebuildClassList();
  // The folders below Folder, shown when the user's level may read them.
  void ShowFolders(TParameter* Folder, std::uint8_t Mask);
  // The root's node shown for every level but GUEST, which parameter 3274 decides.
  void ShowRoot();
  void ProviderUpdateDone();
  TParameter* Existing(std::int32_t UPID, const char* Operation) const;
  bool Request(TCustomPattern* Pattern, const char* Operation, const std::string& Payload, TActorEvent OnResponse);

  // ---- Start-up ----
  void BeginStartUpSequence();
  void InternalClientExecute();
  void InternalClientNotify();
  void ExecuteNextScript();
  // The script task, made at its first block; none when it cannot be made (logged).
  TScriptTaskInterface* ScriptTask();
  // A guest sees the parameters when 3274 says so; other levels leave the root alone.
  void ShowRootForGuest();

  // ---- Transactions and the work list ----
  void CheckClient(TServiceClient* Client, const char* Operation) const;
  void CheckState(TParameterServiceState Needed, const char* Operation) const;
  // Both checks, the client's first.
  void CheckTurn(TServiceClient* Client, TParameterServiceState Needed, const char* Operation) const;
  void ClearWorkList();
  void Append(TParameter* Node, std::int32_t Mark);
  // Lists Node for the write unless it is listed already: one telegram per node.
  void MarkForWrite(TParameter* Node);
  // Runs the list from index 0.
  void StartWork();
  void OnlineWorkStep();
  void OfflineWorkStep();
  // A device whose connection is lost reads and writes nothing: the rest of the list
  // fails, and nothing is committed or defaulted.
  void LostWorkStep();
  // Whether the write list waits for a stopped drive; false when the step ends here. The
  // question is asked once the step has ended (a log-out may come meanwhile), and its
  // answer goes on: the stop, or nothing written.
  bool StopQuestion();
  bool MustStopFirst() const;
  void StopAnswered(bool Stop);
  void StatusClientUpdate();
  // The item's telegram; false when it sent none. A read of a value held in both
  // memories whose working copy the view shows reads that copy first.
  bool SendItem(TParameter* Item);
  void LoginProgress(TParameter* Item);
  void ParameterWorkResponse(TTalkActor* AActor);
  // The answer of the item's telegram taken, with Result; Failed: a login read to repeat.
  void TakeWorkAnswer(TTalkActor* AActor, TParameter* Item, std::uint8_t Result, bool Failed);
  // The next item's step, or the list's end.
  void NextItem();
  // The list from the current item on fails unsent with Status, unmarked, and ends.
  void FailRest(std::uint8_t Status);
  // After a write the drive did not confirm (refused, or unanswered while the link
  // stands) what it holds is read back: the working value where one is shown, then the
  // value the item's read gives; then the next item.
  void RereadFailedWrite(TParameter* Item);
  void RereadValue(TParameter* Item);
  // Reads the working copy of an item that shows one beside its stored value, then runs
  // Then with the answer and whether the copy was taken; false when nothing went out.
  bool ReadWorkingCopy(TParameter* Item, std::function<void(TTalkActor*, bool Taken)> Then);
  // The list's failures in one message, the first few by name.
  void ReportFailures();
  // Ends a raw-data import's write that failed: the words for its failure message.
  AnsiString ImportFailureText();
  // An answer's handler raised: the login fails, or the open list ends failed; the user
  // is told either way.
  void WorkFailed(const AnsiString& Message);
  void ListDone();
  void EndRefresh();
  void ContinueCurrentClient();
  // Every client of the provider gets an update call (an update bracket).
  void UpdateClients();
  void GetChangedPars(TTalkActor* AActor);
  // The check's turn: the poll, or the end of the check.
  void RefreshClientExecute();
  // The check ends: its turn goes on to its end.
  void EndCheck();
  // Every parameter is read again, as the drive cannot say which it changed.
  void RereadEverything();
  // Offers the item to the batched reader; false when the step must end here (a request
  // is in flight), true to go on with the next item.
  bool OfferBatched(TParameter* Item);
  // Whether no item after the current one will be offered.
  bool LastOffered() const;

  std::unique_ptr<TParameterServiceCollection> FParServiceCollection;
  TServiceProvider FServiceProvider;
  TServiceClient FInternalClient;  // after the provider: disconnected before it goes
  TServiceClient FRefreshClient;   // the changed-parameter check's turn
  bool FChecking = false;          // the check's poll went out in its turn
  TInternalClientState FInternalClientState = icsIdle;
  bool SetServiceStatusRequest = false;
  TParameterServiceState FState = stReady;
  bool prepareUpdateFlag = false;
  bool FLoadingConfiguration = false;
  bool FCancelWrite = false;
  std::vector<TParameterFailure> FFailures;  // of the current or last list
  // Connected to the status service's provider only while a write waits for the stop.
  TServiceClient FStatusClient;
  bool FNeedToStop = false;
  TBasicTalkService* FTalkService = nullptr;
  TModuleService* FModuleService = nullptr;
  TStatusService* FStatusService = nullptr;
  std::vector<TParameter*> ParameterWorkList;  // not owned; marking order
  std::size_t ParameterWorkIndex = 0;
  AnsiString PreviousTree, ActualTree;  // the login window's progress
  int AParameterIndex = 0;
  int ANumberOfErrors = 0;  // failed answers of the current item in a row
  // The default procedure's task, made at its first run and kept.
  std::unique_ptr<TScriptTaskInterface> FDefaultScriptTask;
  void StartDefaultScript(bool Debug);
  // The reread of a default run; a failure to start it is logged.
  void RereadAfterDefaults();
  void RereadDefaults();
  // The rotary defaults' end: their refusals named, then the reread.
  void EndRotaryDefaults();
  std::vector<TParameterFailure> FRotaryFailures;
  std::unique_ptr<TScriptTaskInterface> FScriptTask;
  TRef<TSLArray> FScriptQueue;
  std::function<void()> FScriptExecutedNotification;
  int FScriptExecutionIndex = 0;
  // The answer handler of the request in flight; the actor calls it through a fixed
  // handler, so a request sent from a handler never replaces the one running.
  TActorEvent FResponse;
  std::unique_ptr<TTalkActor> Actor;
  std::unique_ptr<TReadMultParameter> FReadMultParameter;
  TParameterIndex FParameterList;     // by master UPID; the root's entry first
  TParameterIndex FDevParameterList;  // by device UPID; without the root
  std::unique_ptr<TRootDirParameter> FTreeRoot;
  std::unique_ptr<TParameterDataInterface> FDataInterface;
  // Registered with the module service once, at the first start.
  void RegisterDataInterface();
  std::vector<AnsiString> FTreeList;   // module trees in load order
  std::vector<TParameter*> FClassList;  // plain folders at level 1, in index order
  TParameterClassList FSafetyStrings;
  TVisibilityController FVisibilityController;
  bool FOnLine = false;
  bool FTreeChanged = false;
  bool FFlagChanged = false;
  bool FDataChanged = false;
};

// The text value of the parameter of that master UPID; empty without the service, for a
// parameter it lacks and for one that holds no text.
AnsiString TextValueOrEmpty(const TParameterService* Service, std::int32_t MasterUPID);

}  // namespace vt
