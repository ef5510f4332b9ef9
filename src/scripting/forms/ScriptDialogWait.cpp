// The modal script dialog's wait; see ScriptDialogWait.h.
#include "scripting/forms/ScriptDialogWait.h"

#include "sl/SLLimits.h"

namespace vt {

TScriptDialogWait::TScriptDialogWait(QDialog* Dialog)
    : FDialog(Dialog),
      FFinished(QObject::connect(FDialog, &QDialog::finished, [this](int Result) {
        FExecuting = false;
        Waiter().Complete(FOperation, Result);
      })) {}

// Before the dialog's own end, which may still finish it.
TScriptDialogWait::~TScriptDialogWait() { QObject::disconnect(FFinished); }

std::optional<int> TScriptDialogWait::Run(TContextInterface* Ci) {
  if (GetUserValue(Ci) != 0) return Waiter().Collect(Ci);
  FOperation = Waiter().Arm();
  FExecuting = true;
  FDialog->setWindowModality(Qt::ApplicationModal);
  FDialog->show();
  Waiter().WaitAndCollect(Ci, kNoTimeout);
  return std::nullopt;
}

}  // namespace vt
