// Storage IDs; see StorageManager.h.
#include "sl/storage/StorageManager.h"

#include "platform/Format.h"
#include "platform/PathResolver.h"
#include "sl/builtins/SystemDictionary.h"
#include "sl/interpreter/ClassBridge.h"
#include "sl/interpreter/Interpreter.h"
#include "sl/interpreter/ScriptTask.h"
#include "sl/storage/StorageNames.h"
#include "sl/text/Decoder.h"
#include "sl/text/Encoder.h"
#include "sl/text/StringStream.h"

namespace vt {

// Routes object names to storage plug-ins, keeps the table of storage IDs and holds what scripts
// share: the dictionaries, class path, decoder, encoder and interpreter. A name that starts with a
// plug-in's scheme goes to that plug-in with the scheme cut off; other names are offered to the
// default plug-ins in the order they were announced. The file plug-in calls back into FindFile,
// which turns a name into a full path. Plug-ins and the task factory have to be announced before
// objects or tasks are requested, otherwise the request raises.
TStorageManager* StorageManager = nullptr;

TStorageManager& TheStorageManager() {
  if (!StorageManager) throw Exception("no storage manager");
  return *StorageManager;
}

// TStoragePluginInterface

TSLStorageObject* TStoragePluginInterface::GetObject(const AnsiString& Name) {
  // Without a storage manager the debug flag counts as false.
  return GetObject(Name, saRead, StorageManager && StorageManager->Debug());
}

TSLStorageObject* TStoragePluginInterface::GetObject(const AnsiString& Name, TStreamAccess Access) {
  return GetObject(Name, Access, StorageManager && StorageManager->Debug());
}

// An ID is the slot index plus one, which keeps 0 free as an invalid value. With slots A, empty,
// C, a new name D takes index 1 and gets ID 2. When the name is already present, Data is ignored
// and the entry stays as it is.
std::uint16_t TStorageIDManager::CreateStorageID(const AnsiString& Name, TSLObject* Data) {
  std::uint16_t id = 0;
  if (NameExist(Name, id)) return id;
  for (std::size_t i = 0; i < IDList.size(); ++i) {
    if (!IDList[i]) {
      IDList[i] = TStorageIDInfo{Name, Data};
      return static_cast<std::uint16_t>(i + 1);
    }
  }
  // The highest ID given out is 65534. That fits the 16-bit type and leaves 65535 to NameExist as
  // its mark for "none".
  if (IDList.size() >= 65534) throw Exception("TStorageIDManager.CreateStorageID: no storage ID left");
  IDList.emplace_back(TStorageIDInfo{Name, Data});
  return static_cast<std::uint16_t>(IDList.size());
}

void TStorageIDManager::DestroyStorageID(std::uint16_t ID) {
  if (ID == 0) throw Exception(Format("%s.DestroyStorageID: StorageID %d is not a valid ID", "TStorageIDManager", ID));
  if (ID > IDList.size())
    throw Exception(Format("%s.DestroyStorageID: StorageID %d does not exist", "TStorageIDManager", ID));
  if (!IDList[ID - 1])
    throw Exception(Format("%s.DestroyStorageID: StorageID %d was already deleted", "TStorageIDManager", ID));
  // The slot is emptied, not erased, so the IDs behind it keep their positions. A later
  // CreateStorageID may give this ID to another name.
  IDList[ID - 1].reset();
}

// The reference points into the vector: a CreateStorageID that adds a slot can invalidate it, so
// don't keep it across such a call.
TStorageIDInfo& TStorageIDManager::GetIDInfo(std::uint16_t ID) {
  if (ID == 0 || ID > IDList.size())
    throw Exception(Format("%s.GetIDInfo: ID %d does not exist", "TStorageIDManager", ID));
  if (!IDList[ID - 1]) throw Exception(Format("%s.GetIDInfo: ID %d was deleted", "TStorageIDManager", ID));
  return *IDList[ID - 1];
}

bool TStorageIDManager::NameExist(const AnsiString& Name, std::uint16_t& ID) const {
  for (std::size_t i = 0; i < IDList.size(); ++i) {
    // Names must match exactly, so two spellings of one path get separate IDs.
    if (IDList[i] && IDList[i]->Name == Name) {
      ID = static_cast<std::uint16_t>(i + 1);
      return true;
    }
  }
  ID = 65535;
  return false;
}

TStorageIDManager& StorageIDManager() {
  static TStorageIDManager manager;
  return manager;
}

}  // namespace vt

namespace vt {

namespace {

AnsiString WithSeparator(AnsiString Folder) {
  // FindFile joins class-path entries and names by plain concatenation, so "data" has to become
  // "data\". An empty folder stays empty, as a separator alone would turn it into a rooted path.
  if (!Folder.empty() && !IsPathSeparator(Folder.back())) Folder += '\\';
  return Folder;
}

}  // namespace

TStorageManager::TStorageManager(const AnsiString& ProgramFolder)
    : Encoder(MakeRef<TSLStreamEncoder>()),
      Decoder(MakeRef<TSLStreamDecoder>()),
      FInterpreter(MakeRef<TSLInterpreter>()),
      FSystemDict(MakeRef<TSLDictionary>()),
      FDictionaries(MakeRef<TSLDictionary>()),
      FClasspathArray(MakeRef<TSLArray>()),
      FScriptClassDict(MakeRef<TSLDictionary>()),
      FStringStream(MakeRef<TSLStringStream>()),
      FProgramFolder(WithSeparator(ProgramFolder)) {
  AddStandardScanners(*Decoder);
  RegisterStandardComposites(*Decoder);
  // The dictionary is looked up at each call, so the decoder follows whichever task is current at
  // that moment.
  Decoder->OnGetScriptDictionary = [this] { return ScriptDictionary(); };
  CreateSystemProcedures(FSystemDict.get());
  CreateSystemValues(FSystemDict.get());
  FLookaheadStream = MakeRef<TSLLookaheadStream>(FStringStream.get());
  // AnnounceClasspath appends behind this entry, so the program folder is searched before other
  // class-path folders.
  FClasspathArray->SetStrAtIndex(0, FProgramFolder);
}

// The owned classes are destroyed only after this body, together with the other members. Instances
// released here can therefore still reach DestroyObject in their class.
TStorageManager::~TStorageManager() {
  // Contexts and instances may still refer to the classes; they go last. Scripts keep
  // instances in the System name space and the announced dictionaries too.
  FSystemDict.reset();
  FDictionaries.reset();
  FScriptClassDict.reset();
  FStoragePluginList.clear();
}

// Takes entry 0 of the current task's dictionary stack. The result is null when there is no task,
// its context is of another class, the stack is empty or the entry is no TSLDictionary.
TSLDictionary* TStorageManager::ScriptDictionary() const {
  if (!FActualScriptTask) return nullptr;
  auto* context = dynamic_cast<TSLContextImplementation*>(FActualScriptTask->GetContext());
  if (!context || context->DictStackObj()->GetCount() == 0) return nullptr;
  return dynamic_cast<TSLDictionary*>(context->DictStackObj()->GetObjAtIndex(0));
}

TStoragePluginInterface* TStorageManager::PluginForScheme(const AnsiString& Name, AnsiString& Rest) const {
  for (const auto& plugin : FStoragePluginList) {
    const AnsiString scheme = plugin->GetScheme();
    if (Name.compare(0, scheme.size(), scheme) == 0) {
      Rest = Name.substr(scheme.size());
      return plugin.get();
    }
  }
  return nullptr;
}

TSLStorageObject* TStorageManager::GetObject(const AnsiString& Name) { return GetObject(Name, saRead, FDebug); }
TSLStorageObject* TStorageManager::GetObject(const AnsiString& Name, TStreamAccess Access) {
  return GetObject(Name, Access, FDebug);
}

TSLStorageObject* TStorageManager::GetObject(const AnsiString& Name, TStreamAccess Access, bool Debug) {
  AnsiString rest;
  if (TStoragePluginInterface* plugin = PluginForScheme(Name, rest)) return plugin->GetObject(rest, Access, Debug);
  for (TStoragePluginInterface* plugin : FDefaultStoragePluginList)
    if (plugin->ObjectExists(Name)) return plugin->GetObject(Name, Access, Debug);
  throw Exception(Format("%s.GetObject: object with name '%s' not found", ClassName(), AnsiToUtf8(Name)));
}

TRef<TSLDictionary> TStorageManager::ReadDictionary(const AnsiString& Name) { return ReadDictionary(Name, FDebug); }
TRef<TSLDictionary> TStorageManager::ReadDictionary(const AnsiString& Name, bool Debug) {
  const TRef<TSLStorageObject> object(GetObject(Name, saRead, Debug));
  // The returned reference is taken before the local storage object is released, so the dictionary
  // outlives the object it came from.
  return TRef<TSLDictionary>(CheckedCast<TSLDictionary>(object->GetData()));
}

TSLStorageObject* TStorageManager::CreateObject(const AnsiString& Name) {
  AnsiString rest;
  if (TStoragePluginInterface* plugin = PluginForScheme(Name, rest)) return plugin->CreateObject(rest);
  for (TStoragePluginInterface* plugin : FDefaultStoragePluginList)
    if (plugin->CanCreate(Name)) return plugin->CreateObject(Name);
  throw Exception(Format("%s.CreateObject: could not create object '%s'", ClassName(), AnsiToUtf8(Name)));
}

bool TStorageManager::ObjectExists(const AnsiString& Name) {
  AnsiString rest;
  if (TStoragePluginInterface* plugin = PluginForScheme(Name, rest)) return plugin->ObjectExists(rest);
  for (TStoragePluginInterface* plugin : FDefaultStoragePluginList)
    if (plugin->ObjectExists(Name)) return true;
  return false;
}

bool TStorageManager::FindFile(const AnsiString& Name, AnsiString& CompleteName,
                               const std::function<bool(const AnsiString&)>& Accept) {
  std::vector<AnsiString> candidates;
  if (HasRootSlash(Name)) {
    candidates.push_back(Name);
  } else {
    // For "a\b.stx" with the current folder X and the class path "P\", the candidates are
    // "X\a\b.stx" and then "P\a\b.stx".
    candidates.push_back(WideToAnsi(PathToWide(std::filesystem::current_path())) + '\\' + Name);
    for (int i = 0; i < FClasspathArray->GetCount(); ++i)
      candidates.push_back(FClasspathArray->GetStrAtIndex(i) + Name);
  }
  for (const AnsiString& candidate : candidates) {
    if (!IsStorageFile(candidate)) continue;
    // The path is resolved before Accept sees it, so the path tested is the very one returned. A
    // refusal moves on to the next candidate, and CompleteName changes only on success.
    const AnsiString complete = WideToAnsi(PathToWide(ResolvePath(AnsiToWide(candidate))));
    if (Accept && !Accept(complete)) continue;
    CompleteName = complete;
    return true;
  }
  return false;
}

TScriptTaskInterface* TStorageManager::CreateScriptTask() {
  if (!FScrTskFactory) throw Exception(Format("%s.CreateScriptTask: no ScriptClassFactory announced", ClassName()));
  // The newest task becomes the current one. This is a bare pointer that the caller's ownership
  // keeps valid, so a task has to report its end through ForgetScriptTask.
  FActualScriptTask = FScrTskFactory->CreateScriptTask();
  return FActualScriptTask;
}

void TStorageManager::LoadServiceScript(std::unique_ptr<TScriptTaskInterface>& Task, const AnsiString& Script,
                                        const AnsiString& Name, bool Debug,
                                        std::function<void(TScriptTaskInterface*)> OnFinished) {
  if (!Task) Task.reset(CreateScriptTask());
  // The old callback is removed first and the new one set last, so nothing that happens while the
  // task is cleared and reloaded is reported as the end of this script.
  Task->OnFinished = nullptr;
  Task->Clear();
  Task->SetDebug(Debug);
  Task->KeepPositions = true;
  Task->LoadScript(Script);
  Task->GetContext()->FScriptName = Name;
  Task->OnFinished = std::move(OnFinished);
}

TSLContextImplementation* TStorageManager::CreateContext(bool AutoRelease) {
  auto* context = new TSLContextImplementation(AutoRelease);
  // The dictionary added last is searched first. System and Create are the manager's own, while
  // each context gets a new Global.
  context->AddNamedDict("System", FSystemDict.get());
  context->AddNamedDict("Create", FScriptClassDict.get());
  context->AddNamedDict("Global", MakeRef<TSLDictionary>().get());
  return context;
}

void TStorageManager::ImportIntoContext(const AnsiString& Name, TSLContext* Context) {
  // An announced dictionary wins over a stored one and is imported under the full name given.
  if (TSLObject* announced = FDictionaries->FindObjectAnsi(Name)) {
    Context->ImportDict(Name, announced);
    return;
  }
  const AnsiString storageName = Name + ".stx";
  if (!ObjectExists(storageName))
    throw Exception(
        Format("%s.ImportIntoContext: No storage object with name:%s found", ClassName(), AnsiToUtf8(Name)));
  auto* context = dynamic_cast<TSLContextImplementation*>(Context);
  // Debug can be true only when the cast succeeded, which is what allows context to be used
  // without a null test further down.
  const bool debug = context && context->FDebug;
  TRef<TSLStorageObject> object(GetObject(storageName, saRead, debug));
  AnsiString head, fileName;
  // A stored dictionary is imported under the last part of its name: "lib\tools" is read from
  // "lib\tools.stx" and becomes "tools".
  SplitName(Name, CountDirectories(Name), head, fileName);
  Context->ImportDict(fileName, object->GetData());
  std::uint16_t id = 0;
  // The ID is registered under the storage object's own name, such as a full path, so the lookup
  // uses GetName() and not storageName.
  if (debug && context->FScriptTask && StorageIDManager().NameExist(object->GetName(), id))
    if (TScriptDebuggerInterface* debugger = context->FScriptTask->GetScriptDebugger())
      debugger->AddScript(storageName, id);
}

void TStorageManager::AnnounceClasspath(const AnsiString& Path) {
  // The path is stored unchanged, so it has to end in a separator already for FindFile to join it
  // correctly.
  FClasspathArray->SetStrAtIndex(FClasspathArray->GetCount(), Path);
}

void TStorageManager::AnnounceDictionary(const AnsiString& Name, TSLDictionary* Dict) {
  FDictionaries->AddObject(AnsiToWide(Name), Dict);
}

void TStorageManager::AnnounceScriptTaskFactory(std::unique_ptr<TScriptTaskFactoryInterface> Factory) {
  FScrTskFactory = std::move(Factory);
}

void TStorageManager::AnnounceStoragePlugin(std::unique_ptr<TStoragePluginInterface> Plugin,
                                            bool IncludeInDefaultSearch) {
  // The bare pointer must be taken before the move below, which leaves Plugin null. The order of
  // these calls is also the order of the default search.
  if (IncludeInDefaultSearch) FDefaultStoragePluginList.push_back(Plugin.get());
  FStoragePluginList.push_back(std::move(Plugin));
}

void TStorageManager::AnnounceSystemProcedure(const AnsiString& Name, TSLObject* Procedure) {
  FSystemDict->AddObject(AnsiToWide(Name), Procedure);
}

void TStorageManager::AnnounceScriptClass(const AnsiString& Name, TScriptClass* Class, std::int32_t Version) {
  if (ScriptClassExists(Name))
    throw Exception(
        Format("%s.AnnounceScriptClass: class with name '%s' already announced", ClassName(), AnsiToUtf8(Name)));
  FScriptClassDict->AddObject(AnsiToWide(Name), MakeRef<TSLScriptClassFactory>(Class, Name, Version).get());
}

void TStorageManager::AnnounceScriptClass(const AnsiString& Name, std::unique_ptr<TScriptClass> Class,
                                          std::int32_t Version) {
  // Registration comes first because it raises on a duplicate name; Class then still owns the
  // object and destroys it. After success the move passes on ownership without changing the
  // object's address, so the registered pointer stays valid.
  AnnounceScriptClass(Name, Class.get(), Version);
  FOwnedScriptClasses.push_back(std::move(Class));
}

bool TStorageManager::ScriptClassExists(const AnsiString& Name) const {
  return FScriptClassDict->IndexOfAnsi(Name) >= 0;
}

TSLObject* TStorageManager::DecodeStringToObject(const AnsiString& Text) {
  FStringStream->SetBuffer(Text);
  FLookaheadStream->SetCharStream(FStringStream.get());  // nothing of an earlier text is read again
  TSLObject* result = nullptr;
  try {
    result = Decoder->ReadSingleObject(FLookaheadStream.get(), FDebug);
  } catch (...) {
    FStringStream->Close();
    throw;
  }
  FStringStream->Close();
  return result;
}

AnsiString TStorageManager::EncodeObjectToString(TSLObject* Obj) {
  FStringStream->Rewrite();
  Encoder->WriteObject(FStringStream.get(), Obj);
  // The text is copied out before the stream is closed.
  AnsiString text = FStringStream->Buffer();
  FStringStream->Close();
  return text;
}

}  // namespace vt
