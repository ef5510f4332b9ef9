// The model tree's nodes and manager; see ModelTree.h.
#include "devices/ModelTree.h"

#include <algorithm>

#include "devices/DeviceLimits.h"
#include "devices/EntryTree.h"
#include "devices/ListIndex.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "runtime/diagnostics/DebugLog.h"
#include "ui/ImageList.h"

namespace vt {

// Shares the switch of the const overload; casting the const away is allowed because this object
// is itself not const.
TUserTypeSet& TPermissionData::Of(TPermissionType Type) {
  return const_cast<TUserTypeSet&>(std::as_const(*this).Of(Type));
}

const TUserTypeSet& TPermissionData::Of(TPermissionType Type) const {
  switch (Type) {
    case ptRead:
      return Read;
    case ptWrite:
      return Write;
    case ptDelete:
      return Delete;
    case ptExecute:
      break;
  }
  return Execute;
}

// One user type common to both sets is enough. An empty A is refused whatever B holds.
bool CheckPermission(TPermissionType Type, TUserTypeSet A, const TPermissionData& B) {
  return !(B.Of(Type) * A).Empty();
}

// ---- Nodes ----

TModelItem::TModelItem(TModelManager* AOwner, TModelData AData) : FData(AData), FOwner(AOwner) {}

TModelItem::~TModelItem() = default;

// Only marks the node. The memory goes in a later Purge, so tree views that still refer to the
// node can drop it first.
void TModelItem::Release() { FFlags.Include(mfReleased); }

std::unique_ptr<TEntryItem> TModelItem::CreateEntry(TEntryManager* AManager) {
  return std::make_unique<TEntryItem>(AManager, this);
}

// All three checks come before the first change, so a refused insertion leaves both nodes as they
// were.
void TModelItem::InsertChild(int Index, TModelItem* AItem) {
  if (AItem->FParent) throw Exception(Format("%s.InsertChild: Child has a parent", ClassName()));
  if (AItem->GetFlag(mfReleased)) throw Exception(Format("%s.InsertChild: Child is released", ClassName()));
  // The + 1 admits the position behind the last child: with three children, 0 to 3 are valid, and
  // AddChild passes 3.
  CheckListIndex(Index, GetChildCount() + 1);
  TModelUpdate bracket(FOwner);
  if (!FList) FList.emplace();
  FList->insert(FList->begin() + Index, AItem);
  AItem->FParent = this;
  AItem->AddUpdateInfo(uiInsert);
  AddUpdateInfo(uiChange);
}

int TModelItem::AddChild(TModelItem* AItem) {
  const int index = GetChildCount();
  InsertChild(index, AItem);
  return index;
}

void TModelItem::DeleteChild(int Index) {
  // GetChild raises for a missing list or a bad index before anything changes. The child is only
  // unlinked, not destroyed, which is what lets MoveChild insert it again.
  TModelItem* child = GetChild(Index);
  TModelUpdate bracket(FOwner);
  FList->erase(FList->begin() + Index);
  child->FParent = nullptr;
  child->AddUpdateInfo(uiRemove);
  AddUpdateInfo(uiChange);
}

void TModelItem::RemoveChild(TModelItem* AItem) {
  // A node that is not a child here is ignored without an exception, unlike a bad index in
  // DeleteChild.
  if (!FList) return;
  const auto it = std::find(FList->begin(), FList->end(), AItem);
  if (it != FList->end()) DeleteChild(static_cast<int>(it - FList->begin()));
}

void TModelItem::MoveChild(int From, int To) {
  TModelItem* child = GetChild(From);
  // Checked first: a refused move must not leave the child taken out.
  CheckListIndex(To, GetChildCount());
  TModelUpdate bracket(FOwner);
  // To is the position after the removal, thus the final one: moving 0 to 2 in A, B, C, D leaves
  // B, C, D and then gives B, C, A, D.
  DeleteChild(From);
  InsertChild(To, child);
}

TModelItem* TModelItem::GetChild(int Index) const {
  if (!FList) throw Exception(Format("%s.GetChild: node has no children", ClassName()));
  CheckListIndex(Index, GetChildCount());
  return (*FList)[Index];
}

void TModelItem::SetCaption(const AnsiString& Value) {
  TModelUpdate bracket(FOwner);
  FCaption = Value;
  AddUpdateInfo(uiRefresh);
}

void TModelItem::SetImageIndex(int Value) {
  TModelUpdate bracket(FOwner);
  FImageIndex = Value;
  AddUpdateInfo(uiRefresh);
}

// Changes the flag alone and records nothing for the tree views; SetVisible adds that update
// information itself.
void TModelItem::SetFlag(TModelFlag Flag, bool On) { On ? FFlags.Include(Flag) : FFlags.Exclude(Flag); }

void TModelItem::SetVisible(bool On) {
  if (On == GetVisible()) return;
  SetFlag(mfVisible, On);
  AddUpdateInfo(On ? uiShow : uiHide);
  // The parent is marked too, because showing or hiding a node changes which children the parent
  // lists.
  if (FParent) FParent->AddUpdateInfo(uiChange);
}

// Asks this node first and then its ancestors; the nearest non-empty answer wins. An empty answer
// counts as none, so a node cannot hide an ancestor's value with an empty one.
AnsiString TModelItem::GetStrVar(const AnsiString& AName) const {
  AnsiString value;
  for (const TModelItem* node = this; node && value.empty(); node = node->FParent)
    if (node->OnGetStrVar) node->OnGetStrVar(AName, value);
  return value;
}

void TModelItem::CopyAttributesFrom(const TModelItem& AItem) {
  FData = AItem.FData;
  FImageIndex = AItem.FImageIndex;
  // A copy is a node of its own: it is not given up with its source.
  const bool released = GetFlag(mfReleased);
  FFlags = AItem.FFlags;
  SetFlag(mfReleased, released);
  UserType = AItem.UserType;
  Permission.Read = AItem.Permission.Read;
  SetVisible(AItem.GetVisible());
  // The setter also records the refresh that the image index, assigned directly above, needs.
  SetCaption(AItem.Caption());
}

// Copies depth first into new nodes obtained from ATarget. They are appended, so children this
// node already has stay in front of them.
void TModelItem::CopyAttributesAndChildrenFrom(const TModelItem& AItem, TModelManager* ATarget) {
  CopyAttributesFrom(AItem);
  for (int i = 0; i < AItem.GetChildCount(); ++i) {
    TModelItem* copy = ATarget->NewItem();
    AddChild(copy);
    copy->CopyAttributesAndChildrenFrom(*AItem.GetChild(i), ATarget);
  }
}

// The search begins with this node itself and passes over nodes without data. The class name must
// be equal; a derived class does not match.
TModelItem* TModelItem::FindObjectInPath(const AnsiString& AClassName) {
  for (TModelItem* node = this; node; node = node->FParent)
    if (node->FData.Assigned() && node->FData.ClassName() == AClassName) return node;
  return nullptr;
}

// Looks at direct children only, and only for ControllerErrorImage. With ModulCode 2, one failing
// child gives ModuleGroupErrorImage, while two children of which one fails give GroupErrorImage.
void TModelItem::EvaluateImage() {
  bool error = false;
  for (int i = 0; i < GetChildCount(); ++i) error = error || GetChild(i)->ImageIndex() == ControllerErrorImage;
  if (GetChildCount() > 1 || ModulCode < 2)
    SetImageIndex(error ? GroupErrorImage : GroupImage);
  else
    SetImageIndex(error ? ModuleGroupErrorImage : ModuleGroupImage);
}

// ---- Manager ----

TModelManager::TModelManager(std::unique_ptr<TImageList> AImageList)
    : FRoot(NewItem()), FImageList(std::move(AImageList)), WorkTask(std::make_unique<TMxTask>("ModelManager")) {
  WorkTask->OnExecute = [this](TMxTask*) { Work(); };
  WorkTask->Start();
}

// The task goes first, since its handler calls Work on this object and must not run while the
// other members are being destroyed.
TModelManager::~TModelManager() { WorkTask.reset(); }

void TModelManager::BeginUpdate() {
  // FUpdating is set while the entry managers mirror the model, so a change made from inside their
  // Update is refused here.
  if (FUpdating) throw Exception("TModelManager.BeginUpdate: internal error");
  ++FUpdateCounter;
  FModifying = true;
}

void TModelManager::EndOfUpdate() {
  // Updates nest: after two BeginUpdate calls the first end leaves the counter at 1 and does
  // nothing, and the second posts one request.
  if (--FUpdateCounter != 0) return;
  WorkRequests |= RequestUpdate;
  WorkSignal.SetReady(true);
}

void TModelManager::AddEntryManager(TEntryManager* AManager) { FClientList.push_back(AManager); }

void TModelManager::RemoveEntryManager(TEntryManager* AManager) {
  FClientList.erase(std::remove(FClientList.begin(), FClientList.end(), AManager), FClientList.end());
}

void TModelManager::Work() {
  WorkSignal.SetReady(false);
  WorkTask->WaitFor(&WorkSignal, MxNoTimeout);
  if (WorkState == wsUpdate) {
    WorkState = wsReady;
    // A failure must not end the task: the tree views would never be updated again.
    try {
      UpdateClients();
    } catch (...) {
      LogError(CurrentExceptionText() + " - " + WorkTask->Caption());
    }
  } else if (WorkRequests & RequestUpdate) {
    WorkState = wsUpdate;
    WorkSignal.SetReady(true);
    WorkRequests &= ~RequestUpdate;
  }
}

void TModelManager::UpdateClients() {
  // The model is being changed again. The EndOfUpdate that brings the counter back to 0 posts a
  // new request, so nothing is lost by leaving.
  if (FUpdateCounter != 0) return;
  FModifying = false;
  FUpdating = true;
  // Whatever a mirror raises, the model is open for changes again afterwards, and the
  // other mirrors and the purge still run.
  AnsiString failure;
  // Runs over a copy, so that a manager added or removed during an Update does not invalidate the
  // loop.
  for (TEntryManager* client : std::vector<TEntryManager*>(FClientList)) {
    try {
      client->Update();
    } catch (...) {
      if (failure.empty()) failure = CurrentExceptionText();
    }
  }
  // Comes after the clients, which need the released nodes until they have updated. The update
  // information is likewise cleared only once each client has had its turn.
  Purge();
  for (const auto& item : FList) item->FUpdateInfo = {};
  FUpdating = false;
  // FUpdating is already off, so the handler may change the model again.
  if (OnClientUpdateDone) OnClientUpdateDone(this);
  if (!failure.empty()) throw Exception(failure);
}

void TModelManager::Purge() {
  // A released node that its owner left inserted stays until it is removed: freeing it
  // would leave its parent a dangling child. Children of a freed node lose their parent
  // (and are freed at a later purge when released too).
  std::vector<bool> freed;
  // Decided for the whole list before any node is touched, because the loop below clears parents
  // and could otherwise change the answer for nodes further on.
  for (const auto& item : FList) freed.push_back(item->Purgeable());
  std::size_t kept = 0;
  for (std::size_t i = 0; i < FList.size(); ++i) {
    if (!freed[i]) {
      // Closes the gaps in order: of A, B, C, D with B freed, C moves to slot 1 and D to slot 2,
      // and the resize to 3 drops the rest.
      FList[kept++] = std::move(FList[i]);
      continue;
    }
    // Must be done now: a later move into this slot may destroy the node, and its child list with
    // it.
    for (int c = 0; c < FList[i]->GetChildCount(); ++c) FList[i]->GetChild(c)->FParent = nullptr;
  }
  FList.resize(kept);
}

}  // namespace vt
