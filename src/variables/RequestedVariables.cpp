// The variables of a value request under way; see RequestedVariables.h.
#include "variables/RequestedVariables.h"

#include "variables/VariableItem.h"

namespace vt {

void TRequestedVariables::Clear() {
  FVariables.clear();
  FLost = false;
}

bool TRequestedVariables::Answered() const {
  for (const TVarItem* var : FVariables)
    for (TVarFlag flag : {vfReadReq, vfWriteReq, vfReadExe, vfWriteExe})
      if (var->CheckFlag(flag)) return false;
  return true;
}

}  // namespace vt
