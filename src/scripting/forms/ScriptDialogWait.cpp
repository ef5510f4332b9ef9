// The modal script dialog's wait; see ScriptDialogWait.h.
#include "scripting/forms/ScriptDialogWait.h"

#include <QPointer>
#include <QTimer>

#include <algorithm>

#include "sl/SLLimits.h"

namespace vt {

namespace {

// How often a script dialog let go looks again whether its own question is still open.
constexpr int kScriptDialogFreeRetryMs = 20;

}  // namespace

TScriptDialogWait::TScriptDialogWait(QDialog* Dialog)
    : FDialog(Dialog),
      FFinished(QObject::connect(FDialog, &QDialog::finished, [this](int Result) {
        FExecuting = false;
        // Modal only while it executes: shown again by the script, it is a plain window.
        FDialog->setWindowModality(Qt::NonModal);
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

void FreeScriptDialog(QDialog* Dialog) {
  const auto open = Dialog->findChildren<QDialog*>();
  if (std::none_of(open.begin(), open.end(), [](const QDialog* Child) { return Child->isVisible(); }))
    return Dialog->deleteLater();
  QTimer::singleShot(kScriptDialogFreeRetryMs, [Dialog = QPointer<QDialog>(Dialog)] {
    if (Dialog) FreeScriptDialog(Dialog);
  });
}

}  // namespace vt
