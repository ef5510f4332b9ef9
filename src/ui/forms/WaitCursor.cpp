// See WaitCursor.h.
#include "ui/forms/WaitCursor.h"

#include <QApplication>

namespace vt {

// Pairs each override cursor set with one restore, as FShown lets only changes through.
void TWaitCursor::Show(bool Busy) {
  if (Busy == FShown) return;
  FShown = Busy;
  if (Busy)
    QApplication::setOverrideCursor(Qt::WaitCursor);
  else
    QApplication::restoreOverrideCursor();
}

}  // namespace vt
