// Arrays, blocks and procedures; see Arrays.h.
#include "sl/values/Arrays.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/Format.h"
#include "sl/SLLimits.h"

namespace vt {

namespace {

void RetainIf(TSLObject* o) {
  if (o) o->Retain();
}

// Elements let go by arrays that are being run, each with the array that let it go.
thread_local std::vector<std::pair<const TSLArray*, TSLObject*>> KeptForRuns;

}  // namespace

// The array's reference moves into the list instead of being dropped, so no Retain is needed here;
// EndRun releases it.
void TSLArray::KeepUntilRunsEnd(TSLObject* Obj) { KeptForRuns.emplace_back(this, Obj); }

// Runs nest: with two open, the first call lowers FRuns to 1 and returns, and the second releases
// what was kept. The list is per thread, so the last run must end on the thread that let the
// elements go.
void TSLArray::EndRun() {
  if (--FRuns > 0 || KeptForRuns.empty()) return;
  std::vector<TSLObject*> mine;
  std::erase_if(KeptForRuns, [&](const auto& kept) {
    if (kept.first != this) return false;
    mine.push_back(kept.second);
    return true;
  });
  // Released only after the list has been walked, since a destructor may make another array add to
  // it.
  for (TSLObject* o : mine) o->Release();
}

// Growing fills with nil: from 3 to 5 appends two nil entries.
void TSLArray::SetCount(int Count) {
  ScopeChangedIfScope();
  while (GetCount() < Count) Arr.push_back(nullptr);
  while (GetCount() > Count) {
    TSLObject* last = Arr.back();
    // Off the array before it is let go, so a destructor run by the release no longer finds it
    // here.
    Arr.pop_back();
    LetGo(last);
  }
}

void TSLArray::RaiseNoObjectAt(int Index) const {
  throw Exception(Format("%s.ObjectAtIndex: no object to fetch at index %d", ClassName(), Index));
}

void TSLArray::SetObjAtIndex(int Index, TSLObject* AObject) {
  ScopeChangedIfScope();
  if (Index == GetCount()) {
    Arr.push_back(AObject);  // first, so that a failed allocation retains nothing
    RetainIf(AObject);
    return;
  }
  if (Index < 0 || Index > GetCount())
    throw Exception(Format("%s.SetObjAtIndex: index (%d) out of bounds (%d)", ClassName(), Index, GetCount()));
  // Retain before release, so putting an object in its own place is harmless.
  RetainIf(AObject);
  // The slot already holds the new object when the old one is released.
  LetGo(std::exchange(Arr[Index], AObject));
}

void TSLArray::DelObjAtIndex(int Index) {
  if (Index < 0 || Index >= GetCount())
    throw Exception(Format("%s.DelObjAtIndex: index (%d) out of bounds (%d)", ClassName(), Index, GetCount()));
  TSLObject* old = Arr[Index];
  Arr.erase(Arr.begin() + Index);
  ScopeChangedIfScope();
  LetGo(old);
}

void TSLArray::InsObjAtIndex(int Index, TSLObject* Obj) {
  if (Index < 0 || Index > GetCount())
    throw Exception(Format("%s.InsObjAtIndex: index (%d) out of bounds (%d)", ClassName(), Index, GetCount()));
  Arr.insert(Arr.begin() + Index, Obj);
  RetainIf(Obj);
  ScopeChangedIfScope();
}

// Compares pointers, not values; gives the first match or -1, and nil finds the first nil entry.
int TSLArray::GetIndexOfObj(const TSLObject* Obj) const {
  auto it = std::find(Arr.begin(), Arr.end(), Obj);
  return it == Arr.end() ? -1 : static_cast<int>(it - Arr.begin());
}

void TSLArray::Clear() {
  // Taken out first: releasing may run destructors that look at this array.
  std::vector<TSLObject*> old;
  old.swap(Arr);
  if (!old.empty()) ScopeChangedIfScope();
  for (TSLObject* o : old) LetGo(o);
}

// ToIndex counts in the finished array: moving 0 to 2 in a b c d first leaves b c d, then gives b
// c a d. The array keeps its reference throughout, so no count changes.
void TSLArray::MoveObject(int FromIndex, int ToIndex) {
  const int n = GetCount();
  if (FromIndex < 0 || FromIndex >= n || ToIndex < 0 || ToIndex >= n)
    throw Exception(Format("%s.MoveObject: Index out of bounds (Elements: %d FromIndex: %d ToIndex: %d)", ClassName(),
                           n, FromIndex, ToIndex));
  TSLObject* moved = Arr[FromIndex];
  Arr.erase(Arr.begin() + FromIndex);
  Arr.insert(Arr.begin() + ToIndex, moved);
  ScopeChangedIfScope();
}

// Nil entries hold no reference, so nothing is released; the others keep their order.
void TSLArray::Pack() {
  Arr.erase(std::remove(Arr.begin(), Arr.end(), nullptr), Arr.end());
  ScopeChangedIfScope();
}

// Called while another copy is being filled, this may return a still empty array, which FillCopy
// has queued to be filled later.
TSLArray* TSLArray::CopyArray() const {
  auto* copy = new TSLArray(true);
  FillCopy(copy, this);
  return copy;
}

void TSLArray::InitComposite(TSLCompData* CompData) {
  const int n = CompData->GetElementCount();
  Arr.reserve(Arr.size() + n);
  // Goes through the virtual AddObject, so a derived class decides where each element lands.
  for (int i = 0; i < n; ++i) AddObject(CompData->GetNextElement());
}

void TSLArray::EncodeCompositeContent(TEncoderInterface& Encoder) {
  VisitElements([&Encoder](TSLObject* Value) { Encoder.EncodeObject(Value); });
}

}  // namespace vt
