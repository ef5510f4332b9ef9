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
  FCode.reset();
  FContext = {};
  return ++FOperation;
}

void TScriptWaiter::WaitAndGoOn(TContextInterface* Ci, std::int32_t Timeout) { Wait(Ci, Timeout, false); }

void TScriptWaiter::WaitAndCollect(TContextInterface* Ci, std::int32_t Timeout) { Wait(Ci, Timeout, true); }

// Under the lock, so that a completion finds either the operation completed before the
// wait or the script waiting, never the time between. The user value is set here, on
// the script's thread, only.
void TScriptWaiter::Wait(TContextInterface* Ci, std::int32_t Timeout, bool Collects) {
  std::lock_guard lock(Lock);
  FArmed = false;
  SetUserValue(Ci, Collects ? kWaitStarted : 0);
  if (FCode) {  // completed already: pattern B collects at once, pattern A goes on
    if (!Collects) FCode.reset();
    return;
  }
  vt::Wait(Ci, this, Timeout);
  FContext = TContextLink(Ci);
}

std::int32_t TScriptWaiter::Collect(TContextInterface* Ci) {
  std::lock_guard lock(Lock);
  FContext = {};
  const std::int32_t code = FCode.value_or(kWaitStarted);
  FCode.reset();
  SetUserValue(Ci, 0);
  return code;
}

// The code waits for Collect here rather than in the user value: the script's
// tokenizer is not touched from a driver thread, only the context's wait is ended.
void TScriptWaiter::Complete(std::uint64_t Operation, std::int32_t Code) {
  std::lock_guard lock(Lock);
  const bool waits = FContext.Held();
  if (Operation != FOperation || (!FArmed && !waits)) return;
  FCode = Code;
  if (!waits) return;
  FContext.With([this](TContextInterface* Ci) { Ci->Continue(Ci, this); });
  FContext = {};
}

void TScriptWaiter::Detach() {
  std::lock_guard lock(Lock);
  ++FOperation;
  FArmed = false;
  FCode.reset();
  FContext = {};
}

}  // namespace vt
