// The Qt print dialog; see QtPrintDialog.h.
#include "runtime/forms/QtPrintDialog.h"

#include <QPrintDialog>
#include <QPrinter>

#include "runtime/pagelayout/PrintDialog.h"

namespace vt {

// Registers a handler that shows a modal print dialog for the given printer, offers printing to a
// file, and returns true only on acceptance.
void InstallQtPrintDialog() {
  SetPrintDialogHandler([](QPrinter& Printer) {
    QPrintDialog dialog(&Printer);
    dialog.setObjectName(QStringLiteral("PrintDialog"));
    dialog.setOption(QAbstractPrintDialog::PrintToFile);
    return dialog.exec() == QDialog::Accepted;
  });
}

}  // namespace vt
