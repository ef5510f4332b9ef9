// The parameter view's print: the shown folder's parameters as the printed report, run
// by the shared tree printer as a request of the view's parameter service; see
// ParameterView.h and report/ParameterTreePrint.h.
#include <QPrinter>
#include <memory>

#include "devices/Device.h"
#include "parameters/DirectoryParameters.h"
#include "parameters/ParameterService.h"
#include "parameters/forms/ParameterView.h"
#include "platform/Dialogs.h"
#include "report/ParameterTreePrint.h"
#include "runtime/Translations.h"
#include "runtime/pagelayout/PrintDialog.h"

namespace vt {

void TParAppViewForm::ActionExecuteFilePrint() {
  if (!FDevice || !FParameterService || !FDirectoryParameter) return;
  TParameterTreePrint& printer = ParameterTreePrint();
  if (printer.Busy()) {
    ShowMessage(TreePrintBusyText);
    return;
  }
  auto paper = std::make_shared<QPrinter>(QPrinter::HighResolution);
  if (!ExecutePrintDialog(*paper)) return;
  const bool root = FDirectoryParameter == FParameterService->TreeRoot();
  if (MessageDlg(GetInfoSysText(root ? u"Msg_ParameterAllPrint" : u"Msg_ParameterSelPrint"), mtConfirmation,
                 MsgDlgButton(mbYes) | MsgDlgButton(mbCancel)) != mrYes)
    return;
  printer.Printer = paper;
  printer.DeviceName = FDevice->Name();
  printer.IncludeRoot = false;
  printer.Permission = FPermission;
  try {
    printer.Execute(TParameterTreePrint::ActPrint, FDirectoryParameter);
  } catch (const std::exception& e) {
    ShowMessage(Utf8ToWide(e.what()));
  }
}

}  // namespace vt
