// The walk over an SL collection that the script debugger shows and searches: depth
// first, bounded in depth and size, never into a collection that holds itself; and the
// one-line description of each element that the debugger's stack views show.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "sl/values/Collections.h"

namespace vt {

// Calls Visit for every element below Root (not Root itself), level 0 for Root's own
// elements; stacks from the top. Visit returns false to end the walk. A collection met
// again on its own path is shown but not entered; with OncePerCollection a collection is
// entered only the first time it is met anywhere (for searches).
void WalkCollection(TSLCollection* Root, const std::function<bool(const TForEachInfo& Info)>& Visit,
                    bool OncePerCollection = false);

// "name: " or "index: ", then the value by its class and "[" class "]" ("-- nil --" for
// none); 256 characters or more become the first 252 and "...".
AnsiString StringDescription(const TForEachInfo& Info);

struct TOutlineRow {
  int Level = 0;
  AnsiString Text;
};

// The rows of a tree view of Root's elements, in walk order, each with its level.
std::vector<TOutlineRow> OutlineRows(TSLCollection* Root);

}  // namespace vt
