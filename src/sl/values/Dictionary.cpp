// Dictionaries; see Dictionary.h.
#include "sl/values/Dictionary.h"

#include <algorithm>
#include <memory>
#include <new>
#include <optional>
#include <type_traits>

#include "platform/Format.h"
#include "sl/SLLimits.h"
#include "sl/values/Scalars.h"

namespace vt {

namespace {

// Up to this many entries a linear scan beats building and keeping a hash index.
constexpr std::size_t kLinearLookupLimit = 8;

AnsiString KeyPosition(const TSLObject* key, int index) {
  const TDbgInfo* info = key ? key->DbgInfo() : nullptr;
  return info ? Format("at line %d and index %d", info->GetTokLine(), index) : AnsiString();
}

}  // namespace

void* TSLDictionary::TEntry::Allocate(std::size_t Length) {
  // Entries come and go with the values of scripts, as SL objects do.
  return TSLObject::operator new(sizeof(TEntry) + Length * sizeof(char16_t));
}

TSLDictionary::TEntry* TSLDictionary::TEntry::Make(std::u16string_view Name, TSLObject* Value, std::uint64_t Order) {
  auto* entry = new (Allocate(Name.size())) TEntry(Name.size(), Value, Order);
  std::copy(Name.begin(), Name.end(), entry->Chars());
  return entry;
}

TSLDictionary::TEntry* TSLDictionary::TEntry::Make(std::string_view Name, TSLObject* Value, std::uint64_t Order) {
  auto* entry = new (Allocate(Name.size())) TEntry(Name.size(), Value, Order);
  WidenAnsi(entry->Chars(), Name);
  return entry;
}

void TSLDictionary::TEntry::Free(TEntry* Entry) {
  static_assert(std::is_trivially_destructible_v<TEntry>);
  TSLObject::operator delete(Entry, sizeof(TEntry) + Entry->FLength * sizeof(char16_t));
}

template <class Name>
TSLDictionary::TEntry* TSLDictionary::Find(Name AName) const {
  if (Dict.size() <= kLinearLookupLimit) {
    // Names of another length differ in either kind of text; checked here, without a call.
    const TWideTextEqual same;
    for (TEntry* e : Dict)
      if (e->Name().size() == AName.size() && same(e->Name(), AName)) return e;
    return nullptr;
  }
  if (FSlots.empty()) BuildIndex(Dict.size());
  return Probe(AName);
}

template <class Name>
TSLDictionary::TEntry*& TSLDictionary::Probe(Name AName) const {
  const TWideTextEqual same;
  const std::size_t mask = FSlots.size() - 1;
  for (std::size_t s = TWideTextHash{}(AName) & mask;; s = (s + 1) & mask) {
    TEntry*& slot = FSlots[s];
    if (!slot || same(slot->Name(), AName)) return slot;
  }
}

// At most half the slots are taken, so probes stay short and always end at a free one.
void TSLDictionary::BuildIndex(std::size_t Capacity) const {
  std::size_t n = 2 * kLinearLookupLimit;
  while (n < 2 * Capacity) n *= 2;
  FSlots.assign(n, nullptr);
  for (TEntry* e : Dict) Probe(e->Name()) = e;
}

const std::vector<TSLDictionary::TEntry*>& TSLDictionary::Ordered() const {
  if (FUnordered) {
    std::sort(Dict.begin(), Dict.end(), [](const TEntry* a, const TEntry* b) { return a->Order < b->Order; });
    FUnordered = false;
  }
  return Dict;
}

int TSLDictionary::IndexOf(const TEntry* Entry) const {
  if (!Entry) return -1;
  const std::vector<TEntry*>& entries = Ordered();
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (entries[i] == Entry) return static_cast<int>(i);
  return -1;
}

TSLObject* TSLDictionary::FindObject(std::u16string_view AName) const {
  const TEntry* e = Find(AName);
  return e ? e->Value : nullptr;
}

TSLObject* TSLDictionary::FindObjectAnsi(std::string_view AName) const {
  const TEntry* e = Find(AName);
  return e ? e->Value : nullptr;
}

TSLObject* TSLDictionary::GetObjAtIndex(int Index) const {
  if (Index < 0 || Index >= GetCount())
    throw Exception(Format("%s.GetObjAtIndex: index (%d) out of bounds (%d)", ClassName(), Index, GetCount()));
  return Ordered()[Index]->Value;
}

void TSLDictionary::ReplaceObjAtIndex(int Index, TSLObject* Obj) {
  if (Index < 0 || Index >= GetCount())
    throw Exception(Format("%s.ReplaceObjAtIndex: index (%d) out of bounds (%d)", ClassName(), Index, GetCount()));
  SetEntryValue(Ordered()[Index], Obj);
}

WideString TSLDictionary::GetNameAtIndex(int Index) const {
  if (Index < 0 || Index >= GetCount())
    throw Exception(Format("%s.GetNameAtIndex: index (%d) out of bounds (%d)", ClassName(), Index, GetCount()));
  return WideString(Ordered()[Index]->Name());
}

int TSLDictionary::GetIndexOfObj(const TSLObject* Obj) const {
  const std::vector<TEntry*>& entries = Ordered();
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (entries[i]->Value == Obj) return static_cast<int>(i);
  return -1;
}

void TSLDictionary::Clear() {
  // Only the names it held change: a dictionary freed after it left the stack renews
  // nothing else.
  if (IsScope()) NamesChanged();
  std::vector<TEntry*> old;
  old.swap(Dict);
  FUnordered = false;
  FSlots.clear();
  for (TEntry* e : old) {
    TSLObject* value = e->Value;
    TEntry::Free(e);
    if (value) value->Release();
  }
}

TSLObject* TSLDictionary::GetObjWithName(const WideString& AName) const {
  const TEntry* e = Find(std::u16string_view(AName));
  if (!e) throw Exception(Format("%s error: no object named %s", ClassName(), AName));
  return e->Value;
}

void TSLDictionary::SetObjWithName(const WideString& AName, TSLObject* Obj) {
  if (!TryAppend(std::u16string_view(AName), Obj))
    throw Exception(Format("%s.SetObjWithName: object with name '%s' already exists", ClassName(), AName));
}

template <class Name>
bool TSLDictionary::TryAppend(Name AName, TSLObject* Obj) {
  TEntry** slot = nullptr;
  if (Dict.size() < kLinearLookupLimit && FSlots.empty()) {
    if (Find(AName)) return false;
  } else {
    if (2 * (Dict.size() + 1) > FSlots.size()) BuildIndex(Dict.size() + 1);
    slot = &Probe(AName);
    if (*slot) return false;
  }
  TEntry* entry = Append(AName, Obj);
  if (slot) *slot = entry;
  return true;
}
// AddIfNew calls these from other units: an optimiser that inlines every use here would
// otherwise leave them without an out-of-line copy.
template bool TSLDictionary::TryAppend(std::u16string_view AName, TSLObject* Obj);
template bool TSLDictionary::TryAppend(std::string_view AName, TSLObject* Obj);

template <class Name>
TSLDictionary::TEntry* TSLDictionary::Append(Name AName, TSLObject* Obj) {
  // Room first, so that a failed growth leaves no entry half added; doubled, so that a
  // dictionary built one name at a time is not copied whole at each.
  if (Dict.size() == Dict.capacity()) Dict.reserve(std::max<std::size_t>(4, 2 * Dict.size()));
  TEntry* entry = TEntry::Make(AName, Obj, ++FLastOrder);
  Dict.push_back(entry);
  if (Obj) Obj->Retain();
  NameScopeChangedIfScope(entry->Name());
  return entry;
}

void TSLDictionary::DelObjWithName(const WideString& AName) {
  TEntry* e = Find(std::u16string_view(AName));
  if (!e) throw Exception(Format("%s.RemoveObject: no object found with name '%s'", ClassName(), AName));
  Dict.erase(Dict.begin() + IndexOf(e));
  FSlots.clear();  // open addressing cannot just forget one entry
  NameScopeChangedIfScope(e->Name());
  TSLObject* value = e->Value;
  TEntry::Free(e);
  if (value) value->Release();
}

void TSLDictionary::SetEntryValue(TEntry* Entry, TSLObject* Value) {
  // Retain before release: the new value may be the old one.
  if (Value) Value->Retain();
  if (TSLObject* old = std::exchange(Entry->Value, Value)) old->Release();
}

void TSLDictionary::Redefine(TEntry* Entry, TSLObject* Value) {
  if (Value) Value->Retain();
  if (TSLObject* old = RedefineEntry(Entry, Value)) old->Release();
}

void TSLDictionary::DefineObject(const WideString& AName, TSLObject* Value) {
  if (TEntry* e = Find(std::u16string_view(AName)))
    Redefine(e, Value);
  else
    SetObjWithName(AName, Value);
}

TSLDictionary::TEntry* TSLDictionary::DefineObjectAnsi(std::string_view AName, TSLObject* Value) {
  if (TEntry* e = Find(AName)) {
    Redefine(e, Value);
    return e;
  }
  SetObjWithName(AnsiToWide(AName), Value);
  return Dict.back();
}

void TSLDictionary::NamesChanged() const {
  if (Dict.size() > static_cast<std::size_t>(kScopeNamesOneByOne)) {
    ScopeChanged();
    return;
  }
  for (const TEntry* e : Dict) NameScopeChanged(TWideTextHash{}(e->Name()));
}

TSLDictionary* TSLDictionary::CopyDictionary() const {
  auto* copy = new TSLDictionary(true);
  FillCopy(copy, this);
  return copy;
}

void TSLDictionary::CheckKeys(TSLCompData* CompData, int Count) const {
  for (int i = 0; i < Count; i += 2) {
    TSLObject* key = CompData->GetElementAtIndex(i);
    auto* ident = As<TSLIdent>(key);
    if (!ident)
      throw Exception(Format("illegal key %sin dictionary %s", Format("(%s) ", key ? key->ClassName() : "nil"),
                             KeyPosition(key, i)));
    if (ident->GetExecutable())
      throw Exception(Format("executable key %sin dictionary %s", Format("'%s' ", AnsiToUtf8(ident->IdentValue())),
                             KeyPosition(key, i)));
  }
  if (Count % 2 != 0) {
    const TSLObject* first = CompData->GetElementAtIndex(0);
    const TDbgInfo* info = first ? first->DbgInfo() : nullptr;
    throw Exception(Format("odd number of objects in dictionary %s",
                           info ? Format("starting at line %d ", info->GetTokLine()) : AnsiString()));
  }
}

namespace {

// The names of a larger dictionary being filled from decoded text, by hash: how a name
// given twice is found without the dictionary's own index, which only a look-up by name
// needs and builds then (many decoded dictionaries are only read in order or written
// again). Reused from dictionary to dictionary: a slot is taken while it carries the
// current stamp, so nothing needs clearing.
class TDecodedNames {
 public:
  explicit TDecodedNames(std::size_t Count) {
    std::size_t n = 2 * kLinearLookupLimit;
    while (n < 2 * Count) n *= 2;
    if (FSlots.size() < n) FSlots.resize(n);
    FMask = n - 1;
    if (++FStamp == 0) {  // wrapped: the old stamps could pass for new ones
      std::fill(FSlots.begin(), FSlots.end(), TSlot{});
      FStamp = 1;
    }
  }
  // False when Entries (all noted here) hold Name already; otherwise notes it as the
  // one entry to come.
  bool Add(std::string_view Name, const std::vector<TSLDictionary::TEntry*>& Entries) {
    const TWideTextEqual same;
    for (std::size_t s = TWideTextHash{}(Name) & FMask;; s = (s + 1) & FMask) {
      TSlot& slot = FSlots[s];
      if (slot.Stamp != FStamp) {
        slot = TSlot{FStamp, static_cast<std::uint32_t>(Entries.size())};
        return true;
      }
      if (same(Entries[slot.Index]->Name(), Name)) return false;
    }
  }

 private:
  struct TSlot {
    std::uint32_t Stamp = 0;
    std::uint32_t Index = 0;
  };
  static thread_local std::vector<TSlot> FSlots;
  static thread_local std::uint32_t FStamp;
  std::size_t FMask;
};
thread_local std::vector<TDecodedNames::TSlot> TDecodedNames::FSlots;
thread_local std::uint32_t TDecodedNames::FStamp = 0;

}  // namespace

void TSLDictionary::InitComposite(TSLCompData* CompData) {
  const int n = CompData->GetElementCount();
  CheckKeys(CompData, n);
  const auto count = static_cast<std::size_t>(n / 2);
  Dict.reserve(Dict.size() + count);
  // A fresh dictionary, as the decoder makes them, is filled without its index.
  std::optional<TDecodedNames> names;
  if (Dict.empty() && count > kLinearLookupLimit) names.emplace(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::string_view name = static_cast<TSLIdent*>(CompData->GetNextElement())->IdentValue();
    TSLObject* value = CompData->GetNextElement();
    // AddObject's rule, with one look-up and without copying the name.
    if (names ? !names->Add(name, Dict) : !TryAppend(name, value))
      throw Exception(Format("%s.AddObject: object with name '%s' already exists", ClassName(), AnsiToUtf8(name)));
    if (names) Append(name, value);
  }
}

void TSLDictionary::EncodeCompositeContent(TEncoderInterface& Encoder) {
  VisitEntries([&Encoder](std::u16string_view Name, TSLObject* Value) {
    Encoder.EncodeIdent(Name, false);
    Encoder.EncodeObject(Value);
  });
}

}  // namespace vt
