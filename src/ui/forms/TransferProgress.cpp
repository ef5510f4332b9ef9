// See TransferProgress.h.
#include "ui/forms/TransferProgress.h"

#include <QProgressBar>
#include <QStatusBar>
#include <QToolButton>

#include "ui/forms/NamedControl.h"

namespace vt {

// Builds a bar and a cancel button as hidden children of the caller's widgets and shows or hides
// both together as the transfer runs.
TTransferProgress::TTransferProgress(QStatusBar& StatusBar, QWidget& ButtonParent, std::function<void()> Cancel)
    : Bar(Named(new QProgressBar(&StatusBar), "TransferProgress")),
      CancelButton(Named(new QToolButton(&ButtonParent), "CancelTransferBtn")) {
  Bar->setRange(0, 100);
  Bar->hide();
  StatusBar.addPermanentWidget(Bar);
  CancelButton->setText("Cancel");
  CancelButton->setToolTip("Cancel the transfer: the drive is taken for holding none of it");
  CancelButton->hide();
  QObject::connect(CancelButton, &QToolButton::clicked, CancelButton, [Cancel = std::move(Cancel)] { Cancel(); });
}

void TTransferProgress::Show(bool Running, int Percent) {
  // isHidden reads the widget's own flag, so the test also holds while the window around it is not
  // shown, when isVisible would be false.
  if (Bar->isHidden() == Running) Bar->setVisible(Running);
  if (CancelButton->isHidden() == Running) CancelButton->setVisible(Running);
  if (Running && Bar->value() != Percent) Bar->setValue(Percent);
}

}  // namespace vt
