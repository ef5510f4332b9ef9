// TSLDictionary: an ordered map from names to values, the program's universal record
// (settings, profiles, descriptions, namespaces). Names are unique without regard to
// case and keep the case they were added with; entries keep insertion order.
#pragma once

#include <algorithm>
#include <span>
#include <vector>

#include "sl/values/Collections.h"

namespace vt {

class TSLDictionary : public TSLNamedCollection {
 public:
  VT_SL_CLASS_BIT(TSLDictionary, cbDictionary);
  explicit TSLDictionary(bool AutoRelease) : TSLNamedCollection(AutoRelease) { MarkClass(kClassBit); }
  const char* ClassName() const override { return "TSLDictionary"; }

  // One name and its value, the name's characters right behind the entry: reading a
  // name costs no further allocation and no further cache miss. Entries stay where they
  // are in memory while they exist (even when their position in the order changes), so
  // the name cache can hold them.
  class TEntry {
   public:
    TEntry(const TEntry&) = delete;
    TEntry& operator=(const TEntry&) = delete;
    // A new entry (Value not retained here), its name 8-bit text widened as AnsiToWide does.
    static TEntry* Make(std::u16string_view Name, TSLObject* Value, std::uint64_t Order);
    static TEntry* Make(std::string_view Name, TSLObject* Value, std::uint64_t Order);
    // Frees the entry; its value is the caller's to release.
    static void Free(TEntry* Entry);

    std::u16string_view Name() const { return {reinterpret_cast<const char16_t*>(this + 1), FLength}; }

    TSLObject* Value;  // retained; nil allowed
    std::uint64_t Order;  // entries with higher numbers come later

   private:
    TEntry(std::size_t Length, TSLObject* AValue, std::uint64_t AOrder)
        : Value(AValue), Order(AOrder), FLength(Length) {}
    static void* Allocate(std::size_t Length);
    char16_t* Chars() { return reinterpret_cast<char16_t*>(this + 1); }

    std::size_t FLength;
  };

  int GetCount() const override { return static_cast<int>(Dict.size()); }
  TSLObject* GetObjAtIndex(int Index) const override;
  int GetIndexOfObj(const TSLObject* Obj) const override;
  void Clear() override;
  void ReplaceObjAtIndex(int Index, TSLObject* Obj) override;

  // Raises "%s error: no object named %s" for a missing name.
  TSLObject* GetObjWithName(const WideString& AName) const override;
  // Adds at the end; never replaces ("already exists").
  void SetObjWithName(const WideString& AName, TSLObject* Obj) override;
  // Adds at the end when the name is new; false (nothing done) when it exists.
  bool AddIfNew(std::u16string_view AName, TSLObject* Obj) { return TryAppend(AName, Obj); }
  // The same for an 8-bit name (an identifier), widened as AnsiToWide does.
  bool AddIfNew(std::string_view AName, TSLObject* Obj) { return TryAppend(AName, Obj); }
  void DelObjWithName(const WideString& AName) override;
  WideString GetNameAtIndex(int Index) const override;
  bool GetNameExists(const WideString& AName) const override { return Find(std::u16string_view(AName)) != nullptr; }
  int GetIndexOfName(const WideString& AName) const override { return IndexOf(Find(std::u16string_view(AName))); }
  void Delete(int Index) { DelObjWithName(GetNameAtIndex(Index)); }

  // Defines AName as Value: the same as removing an entry of that name and adding it
  // again (it moves to the end of the order), but the entry itself stays.
  void DefineObject(const WideString& AName, TSLObject* Value);
  // The same for an 8-bit name (an identifier), converted only when it is new; the
  // entry that holds it.
  TEntry* DefineObjectAnsi(std::string_view AName, TSLObject* Value);
  // Defines the name of Entry, an entry of this dictionary, again as Value, whose
  // reference the caller hands over, and hands out the former value with the
  // reference the entry had on it (nil when none).
  [[nodiscard]] TSLObject* RedefineEntry(TEntry* Entry, TSLObject* Value) {
    if (Dict.back() != Entry) FUnordered = true;
    Entry->Order = ++FLastOrder;
    return std::exchange(Entry->Value, Value);
  }

  // The value under AName, nil when the name is missing (no exception on the way).
  TSLObject* FindObject(std::u16string_view AName) const;
  // Look-ups by an 8-bit name (an identifier) without converting it.
  int IndexOfAnsi(std::string_view AName) const { return IndexOf(Find(AName)); }
  TSLObject* FindObjectAnsi(std::string_view AName) const;
  TEntry* FindEntryAnsi(std::string_view AName) const { return Find(AName); }

  // Renews the cached resolutions of every name this dictionary holds: it enters or
  // leaves a dictionary stack.
  void NamesChanged() const;

  TSLObject* CopyObject() const override { return CopyDictionary(); }
  TSLDictionary* CopyDictionary() const;
  void InitComposite(TSLCompData* CompData) override;
  // Final: the text encoder walks a dictionary with VisitEntries itself.
  void EncodeCompositeContent(TEncoderInterface& Encoder) final;
  void PrefetchContent() const override { __builtin_prefetch(Dict.data()); }
  // Visit(Name, Value) for every entry in order, as the encoder walks them.
  template <class Visit>
  void VisitEntries(Visit&& visit) const;
  char GetCompositeType() const override { return 'D'; }

 protected:
  ~TSLDictionary() override { Clear(); }
  bool IsKindOfSelf(const TSLObject* Obj) const override { return As<TSLDictionary>(Obj); }

 private:
  template <class Name>
  TEntry* Find(Name AName) const;
  int IndexOf(const TEntry* Entry) const;
  // Gives an existing entry a new value (the old one is released last).
  static void SetEntryValue(TEntry* Entry, TSLObject* Value);
  // Gives an existing entry a new value and moves it to the end of the order.
  void Redefine(TEntry* Entry, TSLObject* Value);
  void CheckKeys(TSLCompData* CompData, int Count) const;
  // Adds the entry at the end unless the name exists (false then).
  template <class Name>
  bool TryAppend(Name AName, TSLObject* Obj);
  // Adds the entry at the end, where the caller knows the name is new.
  template <class Name>
  TEntry* Append(Name AName, TSLObject* Obj);
  void BuildIndex(std::size_t Capacity) const;
  // The entries in their order. A name defined again takes the last place only by its
  // order number (scripts define the same names over and over); the list is sorted
  // when a position is asked for.
  const std::vector<TEntry*>& Ordered() const;
  // The slot that holds AName's entry, or the free slot where it would go.
  template <class Name>
  TEntry*& Probe(Name AName) const;

  mutable std::vector<TEntry*> Dict;  // owned, in order unless FUnordered
  mutable bool FUnordered = false;
  std::uint64_t FLastOrder = 0;
  // The entries by name hash (open addressing, nil free), built on demand for larger
  // dictionaries and dropped when an entry goes. It holds no copies of the names.
  mutable std::vector<TEntry*> FSlots;
};

// Entries (with their names) and values lie apart in memory: each entry is asked for
// some places ahead of its visit, its value half as far ahead, and the value's content
// a little closer (kContentAhead), so that the cache misses overlap instead of
// following one another.
template <class Visit>
void TSLDictionary::VisitEntries(Visit&& visit) const {
  const std::vector<TEntry*>& entries = Ordered();
  const std::size_t n = entries.size();
  constexpr std::size_t kValuesAhead = kEncodePrefetchAhead / 2;
  for (std::size_t i = 0; i < std::min(n, kEncodePrefetchAhead); ++i) __builtin_prefetch(entries[i]);
  for (std::size_t i = 0; i < std::min(n, kValuesAhead); ++i) __builtin_prefetch(entries[i]->Value);
  for (std::size_t i = 0; i < std::min(n, kContentAhead); ++i) PrefetchContentOf(entries[i]->Value);
  for (std::size_t i = 0; i < n; ++i) {
    if (i + kEncodePrefetchAhead < n) __builtin_prefetch(entries[i + kEncodePrefetchAhead]);
    if (i + kValuesAhead < n) __builtin_prefetch(entries[i + kValuesAhead]->Value);
    if (i + kContentAhead < n) PrefetchContentOf(entries[i + kContentAhead]->Value);
    visit(entries[i]->Name(), entries[i]->Value);
  }
}

}  // namespace vt
