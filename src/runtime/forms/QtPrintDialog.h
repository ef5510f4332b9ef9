// The print dialog as a Qt window: installed as the handler of PrintDialog.h at start-up.
#pragma once

namespace vt {

void InstallQtPrintDialog();

}  // namespace vt
