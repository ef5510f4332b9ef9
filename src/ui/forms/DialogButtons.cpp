// See DialogButtons.h.
#include "ui/forms/DialogButtons.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>

#include "ui/forms/NamedControl.h"

namespace vt {

QHBoxLayout* OkCancelRow(QDialog* Dialog, QPushButton*& OK, QPushButton*& Cancel) {
  OK = Named(new QPushButton(QStringLiteral("OK"), Dialog), "OKBtn");
  OK->setDefault(true);
  Cancel = Named(new QPushButton(QStringLiteral("Cancel"), Dialog), "CancelBtn");
  // The row has no parent yet: the caller must add it to the dialog's layout. The buttons already
  // belong to Dialog.
  auto* row = new QHBoxLayout;
  // The stretch takes the spare width, which keeps both buttons at the right.
  row->addStretch();
  row->addWidget(OK);
  row->addWidget(Cancel);
  return row;
}

}  // namespace vt
