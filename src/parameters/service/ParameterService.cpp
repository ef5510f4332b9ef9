// The parameter service's tree: building, look-ups and visibility; see
// ParameterService.h.
#include "parameters/service/ParameterService.h"

#include <algorithm>

#include "comm/client/BasicTalkService.h"
#include "comm/client/TalkActor.h"
#include "comm/client/TalkClient.h"
#include "devices/Device.h"
#include "devices/ModelTree.h"
#include "devices/services/ModuleService.h"
#include "devices/services/StatusService.h"
#include "parameters/ParameterLimits.h"
#include "parameters/data/ParameterTreeData.h"
#include "parameters/service/BatchedParameterRead.h"
#include "parameters/units/UnitService.h"
#include "parameters/values/ParameterManager.h"
#include "platform/Dialogs.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "platform/NumberText.h"
#include "runtime/coding/Conversions.h"
#include "runtime/diagnostics/DebugLog.h"
#include "runtime/objects/AskOutsideStep.h"
#include "sl/interpreter/ScriptTask.h"
#include "sl/values/Arrays.h"
#include "sl/values/Record.h"

namespace vt {

namespace {

// Decides whether a guest sees the device's parameters at all.
constexpr std::int32_t GuestVisibleUPID = 3274;

// The caller passes the text already upper-cased, so a search folds it once and only the captions
// here. An empty text matches every caption.
bool CaptionHolds(const TParameter* Node, const AnsiString& UpperText) {
  return UpperCaseAnsi(Node->Caption()).find(UpperText) != AnsiString::npos;
}

}  // namespace

TParameterService::TParameterService(TDevice* AOwner, TSLDictionary* AProfDict)
    : TDeviceService(AOwner, AProfDict), FServiceProvider(this, "Parameter Service") {
  FServiceProvider.OnUpdateDone = [this](TServiceProvider*) { ProviderUpdateDone(); };
  FServiceProvider.OnExecuteJob = [](TServiceJob* Job, bool&) {
    if (Job->InfoTag != 0) LogWarning("undefined job info tag in TParameterService.ProviderExecuteJob");
  };
  FInternalClient.OnExecute = [this](TServiceClient*) { InternalClientExecute(); };
  FInternalClient.OnNotify = [this](void*) { InternalClientNotify(); };
  FInternalClient.Connect(&FServiceProvider);
  FRefreshClient.OnExecute = [this](TServiceClient*) { RefreshClientExecute(); };
  FRefreshClient.OnNotify = [this](void*) { EndCheck(); };
  FRefreshClient.Connect(&FServiceProvider);
  FStatusClient.OnUpdate = [this](TServiceClient*) { StatusClientUpdate(); };
  FScriptQueue = MakeRef<TSLArray>();
  FReadMultParameter = std::make_unique<TReadMultParameter>(this);
  FTreeRoot = std::make_unique<TRootDirParameter>(this);
  // The root takes position 0 of the master index only, so the two indexes are offset by one: the
  // node at position n of FDevParameterList sits at n + 1 in FParameterList. Never use a position
  // of one in the other.
  FParameterList.AddUnkeyed(FTreeRoot.get());
  TModelItem* root = FTreeRoot->Model();
  FOwner->Model()->AddChild(root);
  root->SetCaption(FCaption);
  // The root starts hidden when there is no dictionary or no "Visible" entry; the order of the
  // tests keeps a null AProfDict from being used.
  root->SetVisible(AProfDict && AProfDict->NameExists(u"Visible") && AProfDict->GetBoolWithName(u"Visible"));
  FDataInterface = std::make_unique<TParameterDataInterface>(this);
  FDataInterface->SetCaption("Parameters");
  FDataInterface->SetImageIndex(root->ImageIndex());
  if (TalkClient()) {
    Actor = TalkClient()->GetActor();
    Actor->SetName("Parameter Service Actor");
    Actor->OnResponse = [this](TTalkActor* AActor) {
      // The handler is moved out and the member cleared before the call, because a handler may
      // send the next request, as the rotary defaults do, and that stores its own handler in
      // FResponse. Clearing afterwards would lose it.
      TActorEvent handler = std::move(FResponse);
      FResponse = nullptr;
      if (handler) handler(AActor);
    };
    Actor->OnFailure = [this](TTalkActor*, const AnsiString& Message) { WorkFailed(Message); };
  }
}

TParameterService::~TParameterService() {
  // The program's one configuration set must not wait for ever on a service that went.
  ParameterTreeData().Abandon(this);
  // The nodes were built with a pointer to this service, so they go while its other members still
  // exist.
  FTreeRoot.reset();
  if (!Actor) return;
  // Both handlers capture this. They are taken off even from an actor that stays busy, so that a
  // late answer cannot call into the destroyed service.
  Actor->OnResponse = nullptr;
  Actor->OnFailure = nullptr;
  // A busy actor still waits for its answer: it is freed here instead.
  if (TalkClient() && !Actor->IsBusy()) TalkClient()->PutActor(Actor);
}

void TParameterService::Initialize() { FOnLine = FOwner->DeviceType() == dtOnline; }

// Start-up takes at least two calls. The first, on a stopped service, looks up the siblings,
// creates the telegram patterns and moves to dsStarting; a later one begins the start-up sequence
// once the four required services have started.
void TParameterService::StartUp(bool& Wait) {
  if (FServiceStatus == dsStarting) {
    // Returning here leaves Wait and the status as they are, so the next call simply tests again.
    for (const char* name : {"TalkService", "ModuleService", "UnitService", "StatusService"})
      if (!FOwner->ServiceExists(name) || FOwner->GetService(name)->ServiceStatus() != dsStarted) return;
    RegisterDataInterface();
    BeginStartUpSequence();
    Wait = true;
    return;
  }
  if (FServiceStatus != dsStopped) return;
  FTalkService = FOwner->Sibling<TBasicTalkService>("TalkService");
  // The talk and unit services must be present with their real interface, while the module and
  // status services need only exist.
  const bool complete = FTalkService && FOwner->ServiceExists("ModuleService") &&
                        FOwner->Sibling<TUnitService>("UnitService") && FOwner->ServiceExists("StatusService");
  if (!complete) {
    LogError("couldn't start parameter service: a required service is missing");
    SetServiceStatus(dsError);
    return;
  }
  // Stand-ins of the module and status services have neither's interface: no modules,
  // and a drive that never runs.
  FModuleService = FOwner->Sibling<TModuleService>("ModuleService");
  FStatusService = FOwner->Sibling<TStatusService>("StatusService");
  // The patterns depend on the protocol version, so they are created only when the talk service is
  // known. Until then GetRequest and SetRequest find no pattern and return false.
  FParServiceCollection = std::make_unique<TParameterServiceCollection>(FTalkService, FTalkService->ProtocolVersion());
  SetServiceStatus(dsStarting);
}

// The registered interfaces are searched first, so that a service started again does not register
// its own a second time. Without a module service nothing is registered.
void TParameterService::RegisterDataInterface() {
  if (!FModuleService) return;
  for (int i = 0; i < FModuleService->GetInterfaceCount(); ++i)
    if (FModuleService->GetInterface(i) == FDataInterface.get()) return;
  FModuleService->RegisterDataInterface(FDataInterface.get());
}

// Only a started service is stopped; one still in dsStarting is left alone. Just the root's model
// item leaves the device's model: the nodes and both indexes stay usable for look-ups.
void TParameterService::ShutDown(bool& Wait) {
  if (FServiceStatus != dsStarted) return;
  SetServiceStatus(dsStopped);
  FOwner->Model()->RemoveChild(FTreeRoot->Model());
}

// ---- Building the tree ----

void TParameterService::LoadTree(const AnsiString& Name, const TSLNamedCollection& Data) {
  // By the time the message shows, LoadWhole has already undone the load. Exceptions of other
  // types, such as std::bad_alloc, pass on to the caller after the same undoing.
  try {
    LoadWhole(Name, Data);
  } catch (const Exception& e) {
    ShowMessage(Utf8ToWide(e.Message()));
  }
}

// A failure takes back the tree's name and the units and flags read before it (the
// parameters take back their own). The nodes name their tree by its place in the list.
void TParameterService::LoadWhole(const AnsiString& Name, const TSLNamedCollection& Data) {
  FTreeList.push_back(Name);
  auto* units = FOwner->Sibling<TUnitService>("UnitService");
  std::vector<std::int32_t> addedUnits;
  std::vector<WideString> addedFlags;
  try {
    // A list is filled only when its call returns. If Init or LoadFlags throws, its list is still
    // empty, and the catch block takes back just what the completed steps reported.
    if (units) addedUnits = units->Init(Data);
    addedFlags = FVisibilityController.LoadFlags(Data);
    LoadParameters(Data);
  } catch (...) {
    FVisibilityController.RemoveFlags(addedFlags);
    if (units) units->Remove(addedUnits);
    FTreeList.pop_back();
    throw;
  }
}

void TParameterService::LoadParameters(const TSLNamedCollection& Data) {
  // Data without parameters is no error: its units and flags stay loaded.
  if (!Data.NameExists(u"ParameterArray")) return;
  const auto* records = CheckedCast<TSLArray>(Data.GetObjWithName(u"ParameterArray"));
  // A module loads whole or not at all: a failing record takes back the nodes of this
  // load, which all hang below the root's children added after lastTop.
  const int entries = FParameterList.Count();
  const int deviceEntries = FDevParameterList.Count();
  TParameter* lastTop = FTreeRoot->LastChild();
  try {
    TParameter* current = FTreeRoot.get();
    for (int i = 0; i < records->GetCount(); ++i)
      current = InsertRecord(current, *CheckedCast<TSLRecord>(records->GetObjAtIndex(i)));
  } catch (...) {
    // The indexes are cut back before the nodes are deleted, so that they hold no pointers to
    // freed nodes. FClassList needs no repair, since it is rebuilt only after a complete load.
    FParameterList.Truncate(entries);
    FDevParameterList.Truncate(deviceEntries);
    FTreeRoot->DeleteChildrenAfter(lastTop);
    throw;
  }
  RebuildClassList();
}

// The records are a depth-first listing in which the level alone tells the parent. After a node of
// level 2, a record of level 3 becomes its child, one of level 2 its sibling, one of level 1 a
// child of the root, and one of level 4 is refused because it skips a level.
TParameter* TParameterService::InsertRecord(TParameter* Current, const TSLRecord& Record) {
  const AnsiString typeName = WideToAnsi(Record.GetTypeName());
  std::unique_ptr<TParameter> node = ParameterManager()->GetParameterClass(typeName)(this, Record);
  const int level = node->Level();
  // Tested before the indexes are touched: on the throw the unique_ptr frees this node, and
  // LoadParameters takes back the earlier ones.
  if (level <= 0 || level >= Current->Level() + 2)
    throw Exception(Format("%s.LoadTree: can't insert parameter '%s' at level %d", ClassName(),
                           AnsiString(node->Caption()), level));
  // The climb relies on the root having level 0: as level is at least 1 here, it ends there at the
  // latest.
  TParameter* parent = Current;
  while (parent->Level() >= level) parent = parent->Parent();
  // The raw pointer is kept because AddChild takes the ownership and leaves node empty.
  TParameter* result = node.get();
  FParameterList.Add(result->MasterUPID(), result);
  FDevParameterList.Add(result->UPID(), result);
  parent->AddChild(std::move(node));
  return result;
}

// A node's index is its position in FParameterList, the root's being 0. FClassList keeps only the
// directories of level 1, whereas GetClassList collects class directories of any level.
void TParameterService::RebuildClassList() {
  FClassList.clear();
  for (int i = 0; i < FParameterList.Count(); ++i) {
    TParameter* node = FParameterList.At(i).Node;
    node->SetIndex(i);
    if (dynamic_cast<TDirectoryParameter*>(node) && node->Level() == 1) FClassList.push_back(node);
  }
}

// ---- Look-ups ----

TParameter* TParameterService::FindNextWithCaption(const TParameter* Node, const AnsiString& Text) const {
  const AnsiString text = UpperCaseAnsi(Text);
  // Without a Node the search covers the whole list; so it does for a Node the index lacks, as -1
  // + 1 is 0. It does not wrap around at the end.
  const int start = Node ? FDevParameterList.IndexOf(Node->UPID()) + 1 : 0;
  for (int i = start; i < FDevParameterList.Count(); ++i)
    if (CaptionHolds(FDevParameterList.At(i).Node, text)) return FDevParameterList.At(i).Node;
  return nullptr;
}

TParameter* TParameterService::FindPreviousWithCaption(const TParameter* Node, const AnsiString& Text) const {
  const AnsiString text = UpperCaseAnsi(Text);
  int start = FDevParameterList.Count() - 1;
  if (Node) {
    const int at = FDevParameterList.IndexOf(Node->UPID());
    // Unlike the forward search, an unknown Node ends the search here instead of restarting it.
    if (at < 0) return nullptr;
    // For the first entry start becomes -1, the loop does not run and the answer is null.
    start = at - 1;
  }
  for (int i = start; i >= 0; --i)
    if (CaptionHolds(FDevParameterList.At(i).Node, text)) return FDevParameterList.At(i).Node;
  return nullptr;
}

// The caption must match exactly, including case, unlike in the text searches above. Of several
// equal captions the one loaded first wins.
TParameter* TParameterService::FindClassRoot(const AnsiString& Caption) const {
  for (TParameter* node : FClassList)
    if (node->Caption() == Caption) return node;
  return nullptr;
}

void TParameterService::GetClassList(TParameterClassList& List) const {
  List.clear();
  for (int i = 0; i < FParameterList.Count(); ++i) {
    TParameter* node = FParameterList.At(i).Node;
    if (dynamic_cast<TClassDirParameter*>(node)) List.emplace_back(node->Caption(), node);
  }
}

void TParameterService::GetSafetyClassList(TParameterClassList& List) const {
  List.clear();
  for (int i = 0; i < FParameterList.Count(); ++i) {
    TParameter* node = FParameterList.At(i).Node;
    if (dynamic_cast<TDirectoryParameter*>(node) && node->IsSafetyParameter()) List.emplace_back(node->Caption(), node);
  }
}

// Refills FSafetyStrings on each call, so a tree loaded meanwhile is seen. The first group with
// the caption decides, and an unknown caption counts as unchanged.
bool TParameterService::IsSafetyGroupChanged(const AnsiString& GroupCaption) {
  GetSafetyClassList(FSafetyStrings);
  for (const auto& [caption, group] : FSafetyStrings) {
    if (caption != GroupCaption) continue;
    bool changed = false;
    FindParameter(group->MasterUPID())->ForEachChild([&](TParameter* Child, bool& Stop) {
      // One child that is not actual settles the answer, so the walk stops there.
      changed = Stop = !Child->IsSafetyParActual();
    });
    return changed;
  }
  return false;
}

void TParameterService::ForEachParameter(const TParameterCallback& Callback) { FTreeRoot->ForEach(Callback, false); }

// The value getters go through here, so that a missing parameter raises an exception naming the
// calling operation instead of a null pointer being used.
TParameter* TParameterService::Existing(std::int32_t UPID, const char* Operation) const {
  TParameter* node = FindParameter(UPID);
  if (!node) throw Exception(Format("%s.%s: parameter %d not found", ClassName(), Operation, UPID));
  return node;
}

std::int64_t TParameterService::GetIntValue(std::uint16_t AUPID) const {
  return Existing(AUPID, "GetIntValue")->GetIntValue();
}

AnsiString TParameterService::GetTextValue(std::uint16_t AUPID) const {
  return Existing(AUPID, "GetTextValue")->GetStrValue();
}

std::vector<TParameter*> TParameterService::ChangedParameters(std::string_view Data) const {
  std::vector<TParameter*> nodes;
  // Each UPID takes two bytes; an odd byte at the end is ignored, so 5 bytes give two UPIDs.
  for (std::size_t i = 0; i + 1 < Data.size(); i += 2) {
    const auto upid = static_cast<std::int32_t>(DataToValue(Data.substr(i, 2), 2));
    if (TParameter* node = FindParameter(upid)) {
      nodes.push_back(node);
      continue;
    }
    // A UPID without a node may belong to a text that starts at a lower one. With a text at 100
    // and nothing at 101 and 102, a report of 101 and 102 yields node 100 once. If the nearest
    // lower node is no text, the UPID is dropped.
    TParameter* below = FindParameterBelow(upid);
    if (below && below->IsString() && std::find(nodes.begin(), nodes.end(), below) == nodes.end())
      nodes.push_back(below);
  }
  return nodes;
}

// Walks down one UPID at a time, so a wide gap costs one hash look-up per missing UPID. For 0 and
// below the answer is null.
TParameter* TParameterService::FindParameterBelow(std::int32_t MasterUPID) const {
  for (std::int32_t u = MasterUPID - 1; u >= 0; --u)
    if (TParameter* node = FindParameter(u)) return node;
  return nullptr;
}

std::int32_t TParameterService::GetApplicationFlag(const AnsiString& Name) const {
  // The "=" belongs to the key, so that looking for "Abc" does not hit an entry "Abcd=1". The
  // first matching entry decides.
  const AnsiString key = Name + "=";
  for (const AnsiString& entry : FApplicationFlagList) {
    if (!entry.starts_with(key)) continue;
    // The "0" in front makes an empty value 0.
    const AnsiString text = "0" + entry.substr(key.size());
    // Text that does not parse gives 0, the same as a missing entry, so callers cannot tell the
    // two apart.
    return TryParseWhole<std::int32_t>(text).value_or(0);
  }
  return 0;
}

// ---- Telegrams ----

bool TParameterService::Request(TCustomPattern* Pattern, const char* Operation, const std::string& Payload,
                                TActorEvent OnResponse) {
  // With false returned nothing was sent and OnResponse will not be called, so a caller that
  // changed its state for the answer must undo that itself, as DefaultRotativeOSParameterReq does.
  if (!Pattern || !Actor) {
    LogError(Format("%s.%s: no parameter telegrams for this drive", ClassName(), Operation));
    return false;
  }
  Actor->Clear();
  Pattern->Put(*Actor, Payload, 0);
  Actor->Execute();
  // There is one slot for the handler, hence one request at a time: a second one would replace the
  // handler still waiting. It is stored after Execute, which relies on the answer not arriving
  // inside that call.
  FResponse = std::move(OnResponse);
  return true;
}

bool TParameterService::GetRequest(const std::string& Payload, TActorEvent OnResponse) {
  return Request(FParServiceCollection ? FParServiceCollection->FGetRequest.get() : nullptr, "GetRequest", Payload,
                 std::move(OnResponse));
}

bool TParameterService::SetRequest(const std::string& Payload, TActorEvent OnResponse) {
  return Request(FParServiceCollection ? FParServiceCollection->FSetRequest.get() : nullptr, "SetRequest", Payload,
                 std::move(OnResponse));
}

std::string TParameterService::GetResponse(const TTalkActor& AActor) const {
  // An empty string also stands for a missing get pattern, not only for an answer without data.
  if (!FParServiceCollection || !FParServiceCollection->FGetRequest) return {};
  return FParServiceCollection->FGetRequest->GetResponse(AActor);
}

// ---- Visibility ----

void TParameterService::UpdateVisibility() {
  // Flags decide which nodes are visible, and nodes in turn set flags, so both are recalculated
  // until a round leaves the flags equal to the snapshot taken at its start.
  FVisibilityController.PrepareCalculation();
  const std::uint8_t mask = UserLevelMask(FOwner->GetStrVar(u"UserName"));
  int rounds = 0;
  do {
    FVisibilityController.CreateSnapshot();
    // Flags that keep switching each other would never settle; the limit ends that with an
    // exception, before any model item is changed.
    if (++rounds > MaxVisibilityRounds) throw Exception("Visibility update needs to many recursions!");
    ForEachParameter([](TParameter* Node, bool&) {
      // Set first and cleared only by a flag that is off, so a node without a flag is visible.
      Node->SetAttrFlag(AttrVisible);
      if (Node->UseVFlag() && !Node->UseVFlag()->Value()) Node->ClrAttrFlag(AttrVisible);
    });
    // A pass of its own, so that the pass above tests all nodes against the same flag values.
    ForEachParameter([](TParameter* Node, bool&) { Node->UpdateSetVFlags(); });
    FVisibilityController.ExecuteCalculation();
  } while (!FVisibilityController.CompareSnapshot());
  // The rounds above touch only attributes and flags; the changes to the model items come now,
  // inside one update bracket.
  TModelUpdate bracket(FOwner->Model()->Owner());
  ShowRoot();
  ShowFolders(FTreeRoot.get(), mask);
}

void TParameterService::ShowRoot() {
  if (UpperCaseWide(FOwner->GetStrVar(u"UserName")) != u"GUEST") {
    FTreeRoot->Model()->Show();
    return;
  }
  ShowRootForGuest();
}

void TParameterService::ShowRootForGuest() {
  // The guest test is repeated here, so that a direct call for another user changes nothing.
  if (UpperCaseWide(FOwner->GetStrVar(u"UserName")) != u"GUEST") return;
  // When the tree lacks this parameter, the root keeps the visibility it had.
  if (TParameter* guestVisible = FindParameter(GuestVisibleUPID))
    FTreeRoot->Model()->SetVisible(guestVisible->GetBoolValue());
}

// Folders nest no deeper than the 8-bit tree level, so the recursion is bounded.
void TParameterService::ShowFolders(TParameter* Folder, std::uint8_t Mask) {
  Folder->ForEachChild([&](TParameter* Child, bool&) {
    auto* folder = dynamic_cast<TGenericDirParameter*>(Child);
    if (!folder) return;
    // The permission is refreshed before it is read on the next line. One common bit suffices:
    // permission 0110 and mask 0010 show the folder, mask 1000 hides it.
    folder->ChangePermission();
    folder->Model()->SetVisible((folder->Permission() & Mask) != 0);
    // Also done below a hidden folder, so that the items there do not keep an outdated state.
    ShowFolders(folder, Mask);
  });
}

void TParameterService::ProviderUpdateDone() {
  LogInfo("ProviderUpdateDone");
  // Cleared after every update, whether or not an import is waiting for its end.
  FTreeChanged = FFlagChanged = FDataChanged = false;
  // An update while the import's write still runs (a value read back) is not its end.
  if (!PVL_Flag || FState == stModify) return;
  // Cleared before the message goes out, so that one import is reported once.
  PVL_Flag = false;
  // Not once the drive went meanwhile: the import's end is no news of a drive that is gone.
  TellOutsideStep(this, u"finish with import RawData");
}

// For callers that can do without the value: a null service, a missing parameter and a value whose
// reading raises an Exception all give an empty text, where GetTextValue would throw.
AnsiString TextValueOrEmpty(const TParameterService* Service, std::int32_t MasterUPID) {
  TParameter* node = Service ? Service->FindParameter(MasterUPID) : nullptr;
  if (!node) return {};
  try {
    return node->GetStrValue();
  } catch (const Exception&) {
    return {};
  }
}

}  // namespace vt
