// A script dialog shown modally without an event loop of its own (Form.Execute,
// FileDialog.Execute): the script waits for it (pattern B) while the scheduler runs on,
// so that a log-out or another script is not held up while the user answers, and a run
// that ended meanwhile is not continued. GUI thread only.
#pragma once

#include <QDialog>

#include <cstdint>
#include <optional>

#include "scripting/ScriptObject.h"

namespace vt {

class TScriptDialogWait : public TScriptObject {
 public:
  explicit TScriptDialogWait(QDialog* Dialog);
  ~TScriptDialogWait() override;

  // The first run shows the dialog application-modal and waits: none. The run after it
  // ended (a button, Escape, its closing): the dialog's result.
  std::optional<int> Run(TContextInterface* Context);
  // Shown by Run and not finished yet.
  bool Executing() const { return FExecuting; }

 private:
  QDialog* const FDialog;
  QMetaObject::Connection FFinished;
  std::uint64_t FOperation = 0;
  bool FExecuting = false;
};

}  // namespace vt
