// Ending a script form's wait for a button; see ScriptFormWait.h.
#include "ui/ScriptFormWait.h"

#include <utility>

namespace vt {

bool TScriptFormWait::ContinueWaitingScript(std::optional<std::int64_t> Tag) {
  if (!std::exchange(WaitForButton, false)) return false;
  return WaitingContext.With([&](TContextInterface* Ci) {
    Continue(Ci, this);
    if (Tag) PushLongint(Ci, *Tag);
  });
}

}  // namespace vt
