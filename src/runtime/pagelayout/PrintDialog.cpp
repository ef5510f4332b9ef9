// The print dialog's handler; see PrintDialog.h.
#include "runtime/pagelayout/PrintDialog.h"

#include <utility>

namespace vt {

namespace {

TPrintDialogHandler& Handler() {
  static TPrintDialogHandler handler;
  return handler;
}

}  // namespace

bool ExecutePrintDialog(QPrinter& Printer) { return Handler() && Handler()(Printer); }

void SetPrintDialogHandler(TPrintDialogHandler Handler) { vt::Handler() = std::move(Handler); }

}  // namespace vt
