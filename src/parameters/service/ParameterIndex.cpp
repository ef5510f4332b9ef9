// The parameter index; see ParameterIndex.h.
#include "parameters/service/ParameterIndex.h"

namespace vt {

void TParameterIndex::Add(std::int32_t UPID, TParameter* Node) {
  // Count() is read before the push_back below, so it is the position the new entry is about to
  // take.
  FFirst.try_emplace(UPID, Count());
  FEntries.push_back({UPID, Node, true});
}

void TParameterIndex::AddUnkeyed(TParameter* Node) { FEntries.push_back({0, Node, false}); }

void TParameterIndex::Truncate(int Count) {
  while (this->Count() > Count) {
    const TEntry& last = FEntries.back();
    const auto it = FFirst.find(last.UPID);
    // Only the entry holding the key's first position erases the key: with UPID 5 at positions 2
    // and 7, dropping 7 keeps 5 at 2. The Keyed test stops the root's placeholder 0 from erasing a
    // real UPID 0.
    if (last.Keyed && it != FFirst.end() && it->second == this->Count() - 1) FFirst.erase(it);
    FEntries.pop_back();
  }
}

TParameter* TParameterIndex::Find(std::int32_t UPID) const {
  const int index = IndexOf(UPID);
  return index < 0 ? nullptr : FEntries[static_cast<std::size_t>(index)].Node;
}

int TParameterIndex::IndexOf(std::int32_t UPID) const {
  const auto it = FFirst.find(UPID);
  return it == FFirst.end() ? -1 : it->second;
}

}  // namespace vt
