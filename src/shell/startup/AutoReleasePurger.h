// The task "AutoReleaseTask": it empties the autorelease pool one period after an entry
// landed in the empty pool, and sleeps without limit while the pool stays empty, so that
// an idle program is not woken to purge nothing.
#pragma once

#include <memory>

#include "runtime/tasks/Tasks.h"

namespace vt {

class TAutoReleasePurger {
 public:
  // Needs the main scheduler; the pool's notice is its own while it lives.
  TAutoReleasePurger();
  ~TAutoReleasePurger();
  TAutoReleasePurger(const TAutoReleasePurger&) = delete;
  TAutoReleasePurger& operator=(const TAutoReleasePurger&) = delete;

 private:
  void Step(TMxTask* Task);

  TMxSignal FPoolFilled;
  bool FPurgeDue = false;
  std::unique_ptr<TMxTask> FTask;  // last: it leaves the scheduler before the signal goes
};

}  // namespace vt
