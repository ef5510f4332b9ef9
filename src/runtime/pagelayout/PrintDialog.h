// The program's print dialog, reached through one replaceable handler as the message
// boxes are: it sets the printer up (which printer, or a file) and answers whether to
// print. The program installs its window at start-up; headless runs print nothing, and
// tests install their own.
//
// Threads: the GUI thread only.
#pragma once

#include <functional>

class QPrinter;

namespace vt {

using TPrintDialogHandler = std::function<bool(QPrinter& Printer)>;

// True when the user chose to print on Printer as the dialog left it.
bool ExecutePrintDialog(QPrinter& Printer);
// Installs a handler; an empty one restores the default, which prints nothing: without
// a window nobody can choose.
void SetPrintDialogHandler(TPrintDialogHandler Handler);

}  // namespace vt
