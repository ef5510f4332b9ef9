// The journal interface's steps; see RecordingInterface.h.
#include "RecordingInterface.h"

#include <utility>

#include "platform/Exceptions.h"
#include "runtime/tasks/ExecuteControls.h"

namespace vt::test {

void TRecordingInterface::Execute(TExecuteControl* ExecCtrl) {
  auto* item = static_cast<TDataItem*>(ExecCtrl->Data());
  std::string step = Type + " " + std::to_string(ExecCtrl->Command());
  if (item) step += " " + WideToUtf8(item->GetDataName());
  if (ExecCtrl->Status() != 0) step += " again";
  // Recorded before the hook and the throw below, so a raising command still leaves its step.
  Journal.push_back(step);
  if (OnCommand && ExecCtrl->Status() == 0) OnCommand(ExecCtrl->Command());
  if (ExecCtrl->Command() == Raise) throw Exception("broken data");
  if (ExecCtrl->Command() == AbortIn && Module) Module->SetImportAborted(true);
  // Status 1 marks the wait: the repeated call logs "again", skips OnCommand and this branch, then
  // resets the status to 0.
  if (Async && ExecCtrl->Status() == 0) {
    ExecCtrl->Wait(this);
    ExecCtrl->SetStatus(1);
    Waiting = ExecCtrl;
    return;
  }
  ExecCtrl->SetStatus(0);
}

// Waiting is emptied before Continue runs, so a wait stored meanwhile survives; needs a waiting
// command, as null is not checked.
void TRecordingInterface::Finish() { std::exchange(Waiting, nullptr)->Continue(this); }

}  // namespace vt::test
