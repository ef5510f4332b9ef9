// The waiting of script methods; see ScriptObject.h.
#include "scripting/ScriptObject.h"

#include <algorithm>

#include "sl/SLLimits.h"

namespace vt {

std::int32_t ScriptTimeout(std::int64_t Milliseconds) {
  if (Milliseconds == 0 || Milliseconds >= kNoTimeout) return kNoTimeout;
  return static_cast<std::int32_t>(std::max<std::int64_t>(Milliseconds, 0));
}

std::uint64_t TScriptWaiter::Arm() {
  std::lock_guard lock(Lock);
  FArmed = true;
  FCompleted.reset();
  FContext = nullptr;
  return ++FOperation;
}

void TScriptWaiter::WaitAndGoOn(TContextInterface* Ci, std::int32_t Timeout) { Wait(Ci, Timeout, false); }

void TScriptWaiter::WaitAndCollect(TContextInterface* Ci, std::int32_t Timeout) { Wait(Ci, Timeout, true); }

// Under the lock, so that a completion finds either the operation completed before the
// wait or the script waiting, never the time between.
void TScriptWaiter::Wait(TContextInterface* Ci, std::int32_t Timeout, bool Collects) {
  std::lock_guard lock(Lock);
  FArmed = false;
  if (FCompleted) {
    if (Collects) SetUserValue(Ci, *FCompleted);
    FCompleted.reset();
    return;
  }
  SetUserValue(Ci, Collects ? kWaitStarted : 0);
  vt::Wait(Ci, this, Timeout);
  FContext = Ci;
  FCollects = Collects;
}

std::int32_t TScriptWaiter::Collect(TContextInterface* Ci) {
  std::lock_guard lock(Lock);
  FContext = nullptr;
  const std::int32_t code = GetUserValue(Ci);
  SetUserValue(Ci, 0);
  return code;
}

void TScriptWaiter::Complete(std::uint64_t Operation, std::int32_t Code) {
  std::lock_guard lock(Lock);
  if (Operation != FOperation) return;
  if (FArmed) {
    FCompleted = Code;
    return;
  }
  if (!FContext) return;
  if (FCollects) FContext->SetUserValue(FContext, Code);
  FContext->Continue(FContext, this);
  FContext = nullptr;
}

void TScriptWaiter::Detach() {
  std::lock_guard lock(Lock);
  ++FOperation;
  FArmed = false;
  FCompleted.reset();
  FContext = nullptr;
}

}  // namespace vt
