// What the message log and the error log services share: a device service that asks the
// drive where its event buffer lies and how full it is (command 04h, sub-requests 01h,
// 02h, 03h; every reply carries the fields of both logs), runs the reader script that
// fetches the entries with "BlockReader", reads the pointer again and decodes what the
// drive cannot have overwritten meanwhile; and, while a view is connected to its
// provider, reads the drive's operating-hour counter (variables "27" and "28") about once
// a second. Each log says where its fields lie and how it decodes (MessagesService.h,
// ErrorsService.h).
//
// Threads: the GUI thread only: the work task, the actor's reply handler, the script
// task and the variable client's handlers hand over through WorkSignal.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "devices/DataInterface.h"
#include "devices/DeviceService.h"
#include "logs/EventDecoding.h"
#include "platform/Exceptions.h"
#include "runtime/tasks/Services.h"
#include "runtime/tasks/Tasks.h"

namespace vt {

class TBasicTalkService;
class TCustomPattern;
class TExecuteControl;
class TModuleService;
class TParameterService;
class TScriptTaskInterface;
class TTalkActor;
class TVarItem;
class TVariableService;

// The event-log telegram of one talk service.
class TEventLogSrvCollection {
 public:
  explicit TEventLogSrvCollection(TBasicTalkService* ATalkService);
  ~TEventLogSrvCollection();
  TEventLogSrvCollection(const TEventLogSrvCollection&) = delete;
  TEventLogSrvCollection& operator=(const TEventLogSrvCollection&) = delete;
  const TCustomPattern& Request() const { return *FRequest; }

 private:
  std::unique_ptr<TCustomPattern> FRequest;
};
using TMsgSrvCollection = TEventLogSrvCollection;
using TErrSrvCollection = TEventLogSrvCollection;

// The work states; the error log names states 3 and 4 wsRamContInfoErr and wsReadErr.
enum TEventLogWorkState : std::uint8_t {
  wsReady,
  wsReadVerInfo,
  wsRamInfo,
  wsRamContInfoMsg,
  wsReadMsg,
  wsCheckPtrPos,
  wsReqReadTimerVars,
  wsReadTimerVars
};
inline constexpr TEventLogWorkState wsRamContInfoErr = wsRamContInfoMsg;
inline constexpr TEventLogWorkState wsReadErr = wsReadMsg;

// What changed since the views were last told (bits of FUpdateRequest).
enum TUpdateReqFlag : std::uint8_t { urListView = 1, urOperatingHourCounter = 2 };

// The oldest entries of a read that the drive may have overwritten while the script read
// them: from how far the pointer moved (wrapped at the buffer's end), the entries held
// and the buffer's capacity; 0 when the pointer did not move. Raises for an item size 0.
std::int32_t SkippedEntries(std::int32_t NewPtrPos, std::int32_t PtrToNextItem, std::int32_t BufferSize,
                            std::int32_t ItemSize, std::int32_t NumberOfItems);
// The item at Index of one of a service's lists; raises "<ClassName>.<Method>: Index out
// of bound.".
template <class T>
T* ListItemAt(const std::vector<std::unique_ptr<T>>& List, int Index, const char* ClassName, const char* Method) {
  if (Index < 0 || static_cast<std::size_t>(Index) >= List.size())
    throw Exception(std::string(ClassName) + "." + Method + ": Index out of bound.");
  return List[static_cast<std::size_t>(Index)].get();
}

// The logs' StrToVal: the little-endian field of Length bytes from the 1-based Position
// of Reply, after which Position points past it. A reply too short for the field raises:
// the telegram failed.
std::int64_t ReplyValue(const std::string& Reply, int& Position, int Length);

class TEventLogService : public TDeviceService {
 public:
  ~TEventLogService() override;

  void Initialize() override {}
  // Finds the siblings, then waits for them; an online device then reads the buffer's
  // place (Wait) before the service starts.
  void StartUp(bool& Wait) override;
  // Stops once no read runs; until then the device asks again.
  void ShutDown(bool& Wait) override;
  void Kill() override { SetServiceStatus(dsStopped); }

  // Reads the drive's buffer now, or after the read that runs; nothing unless online and
  // started. Whether a read is to come.
  bool ReadLog();
  // Empties the list; ignored while a read runs.
  void ClearLog();

  TServiceProvider& Provider() { return FServiceProvider; }
  std::int32_t ServiceVersion() const { return FServiceVersion; }
  const AnsiString& OperatingHourCounterStr() const { return FOperatingHourCounterStr; }
  std::uint8_t UpdateRequest() const { return FUpdateRequest; }
  TEventLogWorkState WorkState() const { return FWorkState; }
  TDataInterface* DataInterface() const { return FDataInterface.get(); }
  TParameterService* ParameterService() const { return FParameterService; }
  // The export waiting for a read, which the read's end continues.
  void SetCurrentExecCtrl(TExecuteControl* Control) { CurrentExecCtrl = Control; }

  // The configuration data of the list, and the list from it (an offline device's).
  virtual void ExportToDict(TSLDictionary& Dict) const = 0;
  virtual void ImportFromDict(const TSLNamedCollection& ItemDict) = 0;

 protected:
  // How one log differs.
  struct TLogKind {
    const char* TaskName;
    const char* ProviderName;
    const char* ActorName;
    std::int32_t Image;
  };
  TEventLogService(TDevice* AOwner, TSLDictionary* AProfDict, const TLogKind& Kind);

  // dsStopped: looks the siblings up; false, with the failure logged, when one is missing.
  virtual bool FindSiblings() = 0;
  virtual bool SiblingsStarted() const = 0;
  virtual void BuildSources() = 0;
  // Where the log's fields lie in the 02h and 03h replies (1-based).
  virtual int RamInfoPosition() const = 0;
  virtual int RamContInfoPosition() const = 0;
  // The buffer's start as the script gets it.
  virtual std::int64_t ScriptBufferStart() const = 0;
  // Decodes Entries from the last down to index Skip.
  virtual void Decode(const TSLArray& Entries, std::int32_t Skip) = 0;
  virtual void ClearList() = 0;
  // The counter's values as the log reads them; none when a variable holds no value.
  virtual std::optional<std::int64_t> CounterValue(const TVarItem* Variable) const = 0;
  TUPIDTagReference UPIDReference() const;
  // The buffer's start as the 02h reply gave it (A bytes, unsigned).
  std::int64_t BufferStartAddress() const { return BufStartAddr; }
  // The device's talk service, none until the siblings are found.
  TBasicTalkService* TalkService() const;

  // Change runs in an update of the provider, after which the views rebuild their list;
  // what it raises goes on to the caller.
  void ChangeList(const std::function<void()>& Change);
  void BeginBracket();
  void EndBracket();
  void Changed(std::uint8_t What) { FUpdateRequest |= What; }

  TModuleService* FModuleService = nullptr;
  TDeviceService* FUnitService = nullptr;
  TParameterService* FParameterService = nullptr;
  TVariableService* FVariableService = nullptr;
  std::unique_ptr<TDataInterface> FDataInterface;

 private:
  void Execute(TMxTask* Sender);
  void ReadyStep(TMxTask* Sender);
  void Request(std::uint8_t SubRequest);
  void ActorResponse(TTalkActor* A);
  void Answer(const std::string& Reply);
  void Failed(const char* What);
  void StartOnline(bool& Wait);
  void RunReaderScript();
  void ScriptTaskResponse(TScriptTaskInterface* Sender);
  void DecodeResult();
  void ContinueExport();
  void RequestCounter(TMxTask* Sender);
  bool VariableServiceFree() const;
  void ReadCounter();
  bool RequestCounterList(TVarItem* Hours, TVarItem* Ms) const;
  void CounterLate(TMxTask* Sender);
  void VariableClientExecute(TServiceClient* Client);
  void VariableClientUpdate(TServiceClient* Client);
  void CounterAnswered(AnsiString Text);
  void ShowCounter(AnsiString Text);
  void Wake() { WorkSignal.SetReady(true); }

  TServiceProvider FServiceProvider;
  TEventLogWorkState FWorkState = wsReady;
  bool FReadPending = false;  // prReadMessages
  bool FBracketOpen = false;
  bool FCounterPending = false;
  bool FDataInterfaceRegistered = false;
  std::int32_t FServiceVersion = 0;
  TRef<TSLNamedCollection> ResultDict;
  std::int32_t NewPtrPos = 0, ItemSize = 0, NumberOfItems = 0, PtrToNextItem = 0, BufferSize = 0;
  std::int64_t BufStartAddr = 0, BufSize = 0;
  std::unique_ptr<TEventLogSrvCollection> FSrvCollection;
  std::unique_ptr<TTalkActor> Actor;
  std::unique_ptr<TServiceClient> FVariableClient;
  std::unique_ptr<TScriptTaskInterface> ScriptTask;
  TExecuteControl* CurrentExecCtrl = nullptr;
  AnsiString FOperatingHourCounterStr;
  std::uint8_t FUpdateRequest = 0;
  TMxSignal WorkSignal;
  // Last: the task goes first.
  TMxTask WorkTask;
};

// The data interface of one log: one data item of its type, its "Data" the list; a save
// of an online drive reads the log first, a load fills an offline device's list.
class TEventLogDataIntf : public TDataInterface {
 public:
  TEventLogDataIntf(TEventLogService* AOwner, const char* ATypeName, const char* ADataName);

  int GetTypeCount() const override { return 1; }
  // Raises "index out of bounds" for any index but 0.
  AnsiString GetTypeName(int AIndex) const override;
  int GetDataCount() const override { return 1; }
  void GetDataInfo(int AIndex, TDataItem* ADataItem) override;
  void Execute(TExecuteControl* ExecCtrl) override;

 private:
  TEventLogService* const FOwner;
  const char* const FTypeName;
  const char* const FDataName;
};

}  // namespace vt
