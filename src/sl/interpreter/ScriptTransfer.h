// What a device service shows of its running transfer script: how far it got, as the
// script reports it with "progress", and whether the user or a logout stopped it.
//
// Threads: the GUI thread, with the script task.
#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>

#include "sl/interpreter/ScriptTask.h"

namespace vt {

class TScriptTransfer {
 public:
  // Follows Task from its start: nothing done yet, not stopped. The transfer must outlive
  // the task or be followed by another before it goes.
  void Follow(TScriptTaskInterface& Task) {
    FPercent = 0;
    FStopped = false;
    Task.OnProgress = [this](std::int64_t Done, std::int64_t Total) {
      FPercent = Total > 0 ? static_cast<int>(std::clamp<std::int64_t>(Done * 100 / Total, 0, 100)) : 0;
    };
  }
  // 0 to 100.
  int Percent() const { return FPercent; }
  // Aborts the running Task: its end comes as a failure, at once, and the drive's work
  // stops after the chunk on its way.
  void Stop(TScriptTaskInterface& Task) {
    if (!Task.GetRunning()) return;
    FStopped = true;
    Task.Abort();
  }
  bool Stopped() const { return FStopped; }
  // The device logs out under the transfer: a running Task stops as with Stop, and the
  // transfer's end, which the logout waits for, must stop the service (LogoutWaits).
  void StopForLogout(TScriptTaskInterface* Task) {
    FLogout = true;
    if (Task) Stop(*Task);
  }
  // At the transfer's end: whether a logout waits for it; true once.
  bool LogoutWaits() { return std::exchange(FLogout, false); }

 private:
  int FPercent = 0;
  bool FStopped = false;
  bool FLogout = false;  // kept by Follow: a logout before the script started waits too
};

}  // namespace vt
