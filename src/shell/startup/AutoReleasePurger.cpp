// The autorelease pool's purging task; see AutoReleasePurger.h.
#include "shell/startup/AutoReleasePurger.h"

#include <utility>

#include "shell/ShellLimits.h"
#include "sl/values/RefCounting.h"

namespace vt {

TAutoReleasePurger::TAutoReleasePurger() : FTask(std::make_unique<TMxTask>("AutoReleaseTask")) {
  RefObjManager().OnFirstEntry = [this] { FPoolFilled.SetReady(true); };
  FTask->SetPriority(AutoReleasePriority);
  FTask->OnExecute = [this](TMxTask* Task) { Step(Task); };
  FTask->Start();
}

TAutoReleasePurger::~TAutoReleasePurger() {
  RefObjManager().OnFirstEntry = nullptr;
  FTask.reset();
}

// Entries that land during the period's sleep wait for its end with the rest; what the
// purge itself pools (a destructor's values) starts the next period at once.
void TAutoReleasePurger::Step(TMxTask* Task) {
  TRefObjManager& pool = RefObjManager();
  if (std::exchange(FPurgeDue, false)) pool.PurgeAutoReleasePool();
  FPoolFilled.SetReady(false);
  if (pool.PoolCount() == 0) return Task->WaitFor(&FPoolFilled, MxNoTimeout);
  FPurgeDue = true;
  Task->Sleep(AutoReleasePeriodMs);
}

}  // namespace vt
