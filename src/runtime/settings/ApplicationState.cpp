// The application's state; see ApplicationState.h.
#include "runtime/settings/ApplicationState.h"

#include <algorithm>

namespace vt {

// Keeps a list of port names under one mutex, taken inside each list method, and hands out the
// program's single state object. Contains followed by RemoveFirst takes the lock twice, so another
// thread may change the list in between.
void TLostList::Add(const AnsiString& PortName) {
  std::lock_guard lock(FLock);
  FItems.push_back(PortName);
}

bool TLostList::Contains(const AnsiString& PortName) const {
  std::lock_guard lock(FLock);
  return std::find(FItems.begin(), FItems.end(), PortName) != FItems.end();
}

void TLostList::RemoveFirst(const AnsiString& PortName) {
  std::lock_guard lock(FLock);
  if (const auto it = std::find(FItems.begin(), FItems.end(), PortName); it != FItems.end()) FItems.erase(it);
}

void TLostList::Remove(const AnsiString& PortName) {
  std::lock_guard lock(FLock);
  std::erase(FItems, PortName);
}

// Returns a copy made under the lock, so the caller can walk it while other threads add.
std::vector<AnsiString> TLostList::Items() const {
  std::lock_guard lock(FLock);
  return FItems;
}

TApplicationState& ApplicationState() {
  static TApplicationState state;
  return state;
}

}  // namespace vt
