// The drive object loader: reads the list of data objects a drive stores, reads single
// objects and writes a set of them, entirely through the scripts its catalogue names
// (ObjectLoaderManager.h): it knows no telegrams and no object formats. Each step runs
// one script as a script task and takes its result; the owner hears of each finished
// request through its callback, which reads the loader's state and results.
//
// Threads: the GUI thread only: the worker task "ObjectLoader.Create" and the script
// task hand over through LoadSignal.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "runtime/tasks/Tasks.h"
#include "sl/storage/StorageManager.h"
#include "sl/values/Dictionary.h"

namespace vt {

class TDevice;
class TObjLoaderManager;
class TScriptTaskInterface;

// One entry of a drive's object directory.
class TObjInfo {
 public:
  // "ObjType", "ObjVersion" and "ObjName", each only when present.
  explicit TObjInfo(const TSLDictionary& Dict);
  AnsiString FObjType;
  std::int32_t FObjVersion = 0;
  AnsiString FObjName;
};

enum TObjLdrState : std::uint8_t {
  lsReady,
  lsReadDirVer,
  lsReadDir,
  lsReadDirDone,
  lsReadObj,
  lsRawToStl,
  lsStlToStl,
  lsReadObjDone,
  lsWriteObjs,
  lsWriteCurve,  // never entered
  lsError
};

class TObjectLoader {
 public:
  using TResponse = std::function<void(TObjectLoader* Sender)>;

  explicit TObjectLoader(TObjLoaderManager* AManager);
  ~TObjectLoader();
  TObjectLoader(const TObjectLoader&) = delete;
  TObjectLoader& operator=(const TObjectLoader&) = delete;
  const char* ClassName() const { return "TObjectLoader"; }

  // Reads the drive's directory: its version's script, then the directory's; the
  // callback comes in lsReadDirDone. ObjType is not used.
  void OpenDevice(const AnsiString& ObjType, const TDevice& Device, bool ADebug, TResponse ObjLdrResp);
  int GetObjInfoCount() const { return static_cast<int>(ObjInfoList.size()); }
  // Raises "TObjectLoader.GetObjInfoAt: Index out of bounds." outside the directory.
  const TObjInfo& GetObjInfoAt(int Index) const;
  // Reads the directory's object at Index and converts it; the callback comes in
  // lsReadObjDone, or in lsStlToStl for an object of another version than the program
  // expects (then the loader is ready again).
  void GetObjectAtIndex(int Index);
  // Writes AObjsDict with the writer of ObjType; the callback comes in lsWriteObjs.
  void SaveDevice(const AnsiString& ObjType, TSLDictionary* AObjsDict, const TDevice& Device, bool ADebug,
                  TResponse ObjLdrResp);
  // No callback, lsReady, no message.
  void Close();

  TObjLdrState LoadState() const { return FLoadState; }
  TSLDictionary* ObjDict() const { return FObjDict.get(); }
  const AnsiString& Msg() const { return FMsg; }
  std::int64_t DirVersion() const { return FDirVersion; }

 private:
  void Execute(TMxTask* Sender);
  void Step();
  // The script task ready for Script, with a new context named after it.
  void Prepare(const TRef<TSLStorageObject>& Script, const char* Missing);
  void ScriptTaskFinish(TScriptTaskInterface* Sender);
  void Finished(TScriptTaskInterface& Sender);
  void Fail(const AnsiString& Message);
  void Respond();
  void Wake() { LoadSignal.SetReady(true); }

  TObjLdrState FLoadState = lsReady;
  std::unique_ptr<TScriptTaskInterface> ScrTask;
  TObjLoaderManager* const FObjLdrMan;
  std::vector<TObjInfo> ObjInfoList;
  TResponse FOnResponse;
  bool Debug = false;
  AnsiString DeviceName;
  std::int64_t FDirVersion = 0;
  int ObjIndex = 0;
  TRef<TSLDictionary> FObjDict;
  TRef<TSLDictionary> ObjCntDict;
  AnsiString FWriterType;
  AnsiString FMsg;
  TMxSignal LoadSignal;
  // Last: the task goes first.
  TMxTask LoadTask;
};

}  // namespace vt
