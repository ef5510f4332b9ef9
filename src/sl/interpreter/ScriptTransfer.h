// What a device service shows of its running transfer script: how far it got, as the
// script reports it with "progress", and whether the user or a logout stopped it. A stop
// aborts the script, or, where the script can put back what it changed, makes its next
// "progress" raise.
//
// Threads: the GUI thread, with the script task.
#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>

#include "platform/Exceptions.h"
#include "sl/interpreter/ScriptTask.h"

namespace vt {

class TScriptTransfer {
 public:
  // A transfer is asked for: nothing done yet, not stopped; its task starts later.
  void Begin() {
    FPercent = 0;
    FStopped = FInterrupted = FFollowed = false;
  }
  // Follows Task from its start; a transfer stopped before it raises instead, so that its
  // task never starts. The transfer must outlive the task or be followed by another before
  // it goes.
  void Follow(TScriptTaskInterface& Task) {
    FPercent = 0;
    FFollowed = true;
    Task.OnProgress = [this](std::int64_t Done, std::int64_t Total) {
      FPercent = Total > 0 ? static_cast<int>(std::clamp<std::int64_t>(Done * 100 / Total, 0, 100)) : 0;
      if (FInterrupted) throw Exception("the transfer was stopped");
    };
    if (FStopped) throw Exception("it was stopped before it began, the drive holds what it held");
  }
  // 0 to 100.
  int Percent() const { return FPercent; }
  // Aborts the running Task: its end comes as a failure, at once, and the drive's work
  // stops after the chunk on its way. Asked for but not started yet, it never starts.
  void Stop(TScriptTaskInterface* Task) {
    if (!Pending(Task)) return;
    FStopped = true;
    if (Task && Task->GetRunning()) Task->Abort();
  }
  // Stops the running Task at its next report of progress, which raises: the script may
  // catch that to put back what it changed; its end comes as it ends. Asked for but not
  // started yet, it never starts.
  void Interrupt(TScriptTaskInterface* Task) {
    if (Pending(Task)) FStopped = FInterrupted = true;
  }
  bool Stopped() const { return FStopped; }
  // The device logs out under the transfer: a running Task stops as with Stop, and the
  // transfer's end, which the logout waits for, must stop the service (LogoutWaits).
  void StopForLogout(TScriptTaskInterface* Task) {
    FLogout = true;
    Stop(Task);
  }
  bool LoggingOut() const { return FLogout; }
  // At the transfer's end: whether a logout waits for it; true once.
  bool LogoutWaits() { return std::exchange(FLogout, false); }

 private:
  // Asked for and not started yet, or running.
  bool Pending(TScriptTaskInterface* Task) const { return !FFollowed || (Task && Task->GetRunning()); }

  int FPercent = 0;
  bool FStopped = false;
  bool FInterrupted = false;
  bool FFollowed = false;  // its task started
  bool FLogout = false;  // kept by Follow: a logout before the script started waits too
};

}  // namespace vt
