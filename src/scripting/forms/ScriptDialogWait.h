// A script dialog shown modally without an event loop of its own (Form.Execute,
// FileDialog.Execute): the script waits for it (pattern B) while the scheduler runs on,
// so that a log-out or another script is not held up while the user answers, and a run
// that ended meanwhile is not continued. GUI thread only.
#pragma once

#include <QDialog>

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/Dialogs.h"
#include "scripting/ScriptObject.h"
#include "sl/interpreter/NativeScriptClass.h"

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

// Frees a script dialog once no dialog of its own is open over it: a step of its own (the
// question before a file is replaced) returns into it.
void FreeScriptDialog(QDialog* Dialog);

// The script class of such dialogs: a dialog its script lets go (an aborted script's, at
// the next purge) may be inside such a step.
template <class TDialog>
class TScriptDialogClass : public TNativeScriptClass<TDialog> {
 protected:
  void Dispose(std::unique_ptr<TDialog> Dialog) override {
    if (EventLoopRuns()) FreeScriptDialog(Dialog.release());
  }
};

}  // namespace vt
