// The one-line text prompt; see InputDialog.h.
#include "variables/forms/InputDialog.h"

#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/forms/DialogButtons.h"
#include "ui/forms/NamedControl.h"

namespace vt {

// `done` handles both ways out, so the two buttons need nothing beyond `accept` and `reject`.
TInputDialog::TInputDialog(QWidget* Parent) : QDialog(Parent) {
  setObjectName("InputDialog");
  setWindowTitle("Dialog");
  auto* layout = new QVBoxLayout(this);
  EdInpStr = Named(new QLineEdit(this), "EdInpStr");
  EdInpStr->setMinimumWidth(260);
  layout->addWidget(EdInpStr);
  // Must precede the connects below: OKBtn and CancelBtn have no value until this call.
  layout->addLayout(OkCancelRow(this, OKBtn, CancelBtn));
  connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

bool TInputDialog::Execute() { return exec() == QDialog::Accepted; }

void TInputDialog::showEvent(QShowEvent* Event) {
  QDialog::showEvent(Event);
  // The edit is filled at each show, so FInputString may be set at any time before `Execute`.
  EdInpStr->setText(ToQString(FInputString));
  EdInpStr->setFocus();
}

void TInputDialog::done(int Result) {
  // `accept` and `reject` both end here; with any result but Accepted the typed text is dropped.
  if (Result == QDialog::Accepted) FInputString = FromQString(EdInpStr->text());
  QDialog::done(Result);
}

}  // namespace vt
