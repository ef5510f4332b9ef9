// The variables of one value request a service has put and waits for (the control panel's,
// the configuration page's). A variable freed before the answer came (removed by the user,
// its section deleted) leaves the request, and the request counts as lost: what it would
// have read or written is no longer there.
//
// Threads: the GUI thread only.
#pragma once

#include <vector>

#include "runtime/objects/FreedNotice.h"

namespace vt {

class TVarItem;

class TRequestedVariables {
 public:
  void Add(TVarItem* Var) { FVariables.push_back(Var); }
  // Empty and not lost.
  void Clear();
  bool Empty() const { return FVariables.empty(); }
  // A variable of the request was freed since it was put.
  bool Lost() const { return FLost; }
  // The answer has come: none of them is asked for or in a pass any more.
  bool Answered() const;
  const std::vector<TVarItem*>& Variables() const { return FVariables; }

 private:
  std::vector<TVarItem*> FVariables;
  bool FLost = false;
  TFreedWatch<TVarItem> FFreed{[this](const TVarItem* Var) { FLost |= std::erase(FVariables, Var) > 0; }};
};

}  // namespace vt
