// The drive object loader; see ObjectLoader.h.
#include "curves/ObjectLoader.h"

#include "curves/ObjectLoaderManager.h"
#include "devices/Device.h"
#include "platform/Exceptions.h"
#include "runtime/diagnostics/DebugLog.h"
#include "sl/interpreter/Interpreter.h"
#include "sl/interpreter/ScriptTask.h"
#include "sl/values/Arrays.h"
#include "sl/values/CheckedInt.h"
#include "sl/values/Scalars.h"

namespace vt {

namespace {

// Each request runs as a chain of script tasks steered by FLoadState. A public call stores its
// arguments, sets the first state and wakes the worker task; Step then looks up the script for
// that state, pushes its parameters and starts it. The script's end returns through
// ScriptTaskFinish to Finished, which keeps the result and either sets the next state and wakes
// the worker again or calls the owner. Exceptions from both halves end in Fail. State, script task
// and callback exist once per loader, so requests must follow one another, and OpenDevice has to
// precede GetObjectAtIndex.
constexpr const char* CurrentSource = "FILE";

TRef<TSLString> Text(const AnsiString& Value) { return MakeRef<TSLString>(AnsiToWide(Value)); }

// The object types whose converter also gets the manager's motion-command information.
bool TakesMTCmdsInfo(const AnsiString& ObjType) { return ObjType == "MTInputs" || ObjType == "MTStates"; }

}  // namespace

TObjInfo::TObjInfo(const TSLDictionary& Dict) {
  if (Dict.NameExists(u"ObjType")) FObjType = WideToAnsi(Dict.GetStrWithName(u"ObjType"));
  // An entry without a version keeps 0, and the raw loader is then looked up for version 0.
  if (Dict.NameExists(u"ObjVersion")) FObjVersion = CheckedIntWithName<std::int32_t>(Dict, u"ObjVersion");
  if (Dict.NameExists(u"ObjName")) FObjName = WideToAnsi(Dict.GetStrWithName(u"ObjName"));
}

TObjectLoader::TObjectLoader(TObjLoaderManager* AManager) : FObjLdrMan(AManager), LoadTask("ObjectLoader.Create") {
  LoadTask.OnExecute = [this](TMxTask* Sender) { Execute(Sender); };
  // The handler must be set before the start. LoadTask is the last member, so the signal and the
  // state that Execute uses are already constructed here.
  LoadTask.Start();
}

TObjectLoader::~TObjectLoader() {
  // The handler captures this; detaching it keeps a late script end from calling into a loader
  // that is being destroyed.
  if (ScrTask) ScrTask->OnFinished = nullptr;
}

void TObjectLoader::OpenDevice(const AnsiString&, const TDevice& Device, bool ADebug, TResponse ObjLdrResp) {
  // The version comes first because the directory reader is chosen by it.
  FLoadState = lsReadDirVer;
  Debug = ADebug;
  DeviceName = Device.Name();
  FOnResponse = std::move(ObjLdrResp);
  // Finished appends to this list, so without the clearing a second opening would add its entries
  // behind the old ones.
  ObjInfoList.clear();
  // Waking comes last: the worker reads the fields set above.
  Wake();
}

const TObjInfo& TObjectLoader::GetObjInfoAt(int Index) const {
  if (Index < 0 || Index >= GetObjInfoCount())
    throw Exception(std::string(ClassName()) + ".GetObjInfoAt: Index out of bounds.");
  return ObjInfoList[static_cast<std::size_t>(Index)];
}

// Device name, debug flag and callback are those of the preceding request. The index is checked
// only in Step, so a bad one reaches the owner as lsError through the callback and is not raised
// here. After Close or a failure the callback is gone until a new OpenDevice or SaveDevice sets
// one.
void TObjectLoader::GetObjectAtIndex(int Index) {
  FLoadState = lsReadObj;
  ObjIndex = Index;
  Wake();
}

// The writer is the one of the type asked for.
void TObjectLoader::SaveDevice(const AnsiString& ObjType, TSLDictionary* AObjsDict, const TDevice& Device,
                               bool ADebug, TResponse ObjLdrResp) {
  FLoadState = lsWriteObjs;
  Debug = ADebug;
  DeviceName = Device.Name();
  FWriterType = ObjType;
  ObjCntDict.Assign(AObjsDict);
  FOnResponse = std::move(ObjLdrResp);
  Wake();
}

// A running script is not stopped. If it ends normally afterwards, Finished meets lsReady and
// drops its result. The directory list and the last object stay readable.
void TObjectLoader::Close() {
  FOnResponse = nullptr;
  FLoadState = lsReady;
  FMsg.clear();
}

void TObjectLoader::Respond() {
  // The local copy keeps the function alive while it runs, even if the owner calls Close or starts
  // a request that replaces FOnResponse.
  if (TResponse response = FOnResponse) response(this);
}

// The owner hears of the failure once; the loader is ready again after.
void TObjectLoader::Fail(const AnsiString& Message) {
  LogError(std::string(ClassName()) + ": " + Message);
  // State and message must be in place before Respond: the owner can read them only during the
  // callback, since Close resets both.
  FLoadState = lsError;
  FMsg = Message;
  Respond();
  Close();
}

void TObjectLoader::Execute(TMxTask* Sender) {
  LoadSignal.SetReady(false);
  // Without a timeout the task rests here until a request or a finished step calls Wake.
  Sender->WaitFor(&LoadSignal, MxNoTimeout);
  try {
    Step();
  } catch (...) {
    Fail(CurrentExceptionText());
  }
}

void TObjectLoader::Prepare(const TRef<TSLStorageObject>& Script, const char* Missing) {
  if (!Script) throw Exception(Missing);
  // One script task is made on first use and then reused by every step.
  if (!ScrTask) ScrTask.reset(TheStorageManager().CreateScriptTask());
  // The handler stays off while the old run is cleared and the new one set up; it is attached
  // again at the end, just before the caller pushes parameters and starts.
  ScrTask->OnFinished = nullptr;
  ScrTask->Clear();
  ScrTask->SetDebug(Debug);
  ScrTask->SetScript(CheckedCast<TSLBlock>(Script->GetData()));
  TRef<TSLContextImplementation> context(TheStorageManager().CreateContext(false));
  ScrTask->SetContext(context.get());
  ScrTask->GetContext()->FScriptName = Script->GetName();
  ScrTask->OnFinished = [this](TScriptTaskInterface* Sender) { ScriptTaskFinish(Sender); };
}

// Only starts a script and returns; the result is handled later in Finished, under the same state.
void TObjectLoader::Step() {
  switch (FLoadState) {
    // Close may come between a wake and this point; nothing is left to do then.
    case lsReady:
      return;
    case lsReadDirVer:
    case lsReadDir:
      if (FLoadState == lsReadDirVer)
        Prepare(FObjLdrMan->GetDirVerReader(Debug), "DirVerReader does not assigned.");
      else
        Prepare(FObjLdrMan->GetDirReader(FDirVersion, Debug), "DirReader does not assigned.");
      // Both directory scripts take the same two parameters in this order; only the script
      // differs, and the second is chosen by the FDirVersion the first one delivered.
      ScrTask->PushParameter(Text("Device").get());
      ScrTask->PushParameter(Text(DeviceName).get());
      return ScrTask->Start();
    case lsReadObj: {
      const TObjInfo& entry = GetObjInfoAt(ObjIndex);
      Prepare(FObjLdrMan->GetRawLoader(entry.FObjType, entry.FObjVersion, Debug), "RawLoader does not assigned.");
      ScrTask->PushParameter(Text(DeviceName).get());
      // The script gets the position in the directory; type and version only served to choose it.
      ScrTask->PushParameter(MakeRef<TSLLongint>(ObjIndex).get());
      return ScrTask->Start();
    }
    case lsRawToStl: {
      // FObjDict still holds the raw object here. Its "Info" names the fields "ObjType" and
      // "ObjVersion", while the converted object's uses "Type" and "Version".
      const auto& info = *CheckedCast<TSLDictionary>(FObjDict->GetObjWithName(u"Info"));
      const AnsiString type = WideToAnsi(info.GetStrWithName(u"ObjType"));
      Prepare(FObjLdrMan->GetRawStlConv(type, info.GetIntWithName(u"ObjVersion"), Debug),
              "RawStlConv does not assigned.");
      ScrTask->PushParameter(Text(DeviceName).get());
      ScrTask->PushParameter(FObjDict.get());
      if (TakesMTCmdsInfo(type)) {
        // Without the information imported the converter gets an empty dictionary.
        TRef<TSLDictionary> commands(FObjLdrMan->GetMTCmdsInfo());
        if (!commands) commands = MakeRef<TSLDictionary>();
        ScrTask->PushParameter(commands.get());
      }
      return ScrTask->Start();
    }
    case lsWriteObjs:
      Prepare(FObjLdrMan->GetObjWriters(FWriterType, Debug), "ObjsWriter does not exists.");
      ScrTask->PushParameter(Text(DeviceName).get());
      ScrTask->PushParameter(ObjCntDict.get());
      return ScrTask->Start();
    // Finished states such as lsReadDirDone have no script; a wake in one of them ends as a
    // failure.
    default:
      throw Exception(std::string(ClassName()) + ".Execute: unknown state.");
  }
}

void TObjectLoader::ScriptTaskFinish(TScriptTaskInterface* Sender) {
  try {
    // A script error is turned into an exception so that it takes the same way to Fail as an error
    // in handling the result.
    if (Sender->Result != 0) throw Exception(Sender->GetErrorMsg());
    Finished(*Sender);
  } catch (...) {
    Fail(CurrentExceptionText());
  }
}

void TObjectLoader::Finished(TScriptTaskInterface& Sender) {
  // Pops the script's result, so it is called once in each state that expects one; lsWriteObjs
  // takes none.
  const auto result = [&Sender] {
    TRef<TSLObject> value(Sender.PopResult());
    return TRef<TSLDictionary>(CheckedCast<TSLDictionary>(value.get()));
  };
  switch (FLoadState) {
    case lsReadDirVer:
      FDirVersion = result()->GetIntWithName(u"Version");
      FLoadState = lsReadDir;
      return Wake();
    case lsReadDir: {
      // This reference keeps the dictionary alive while entries points into it.
      const TRef<TSLDictionary> directory = result();
      const auto& entries = *CheckedCast<TSLArray>(directory->GetObjWithName(u"ObjInfoArray"));
      // The order is kept, so an index into the list is also the position in the script's array:
      // the third entry is index 2, and 2 is what the raw loader receives.
      for (int i = 0; i < entries.GetCount(); ++i)
        ObjInfoList.emplace_back(*CheckedCast<TSLDictionary>(entries.GetObjAtIndex(i)));
      // The state is set before the callback and not touched after it, so the owner may request an
      // object from within the callback.
      FLoadState = lsReadDirDone;
      return Respond();
    }
    case lsReadObj:
      FObjDict = result();
      FLoadState = lsRawToStl;
      return Wake();
    case lsRawToStl: {
      FObjDict = result();
      const auto& info = *CheckedCast<TSLDictionary>(FObjDict->GetObjWithName(u"Info"));
      const AnsiString type = WideToAnsi(info.GetStrWithName(u"Type"));
      // With 3 expected and 2 in the object the state becomes lsStlToStl. A type missing from the
      // catalogue gives -1 and so also differs from an object of version 2.
      const bool current = FObjLdrMan->GetActualVer(type, CurrentSource) == info.GetIntWithName(u"Version");
      FLoadState = current ? lsReadObjDone : lsStlToStl;
      Respond();
      // No conversion between versions exists: the owner has heard, the loader is idle.
      if (!current) FLoadState = lsReady;
      return;
    }
    case lsWriteObjs:
      // The owner must still see lsWriteObjs during the callback to know which request ended.
      Respond();
      FLoadState = lsReady;
      return;
    default:
      return;
  }
}

}  // namespace vt
