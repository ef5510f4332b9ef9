// The parameter view's print, handed to the printer the start-up set; see ParameterView.h.
#include "parameters/forms/ParameterView.h"
#include "parameters/service/ParameterService.h"

namespace vt {

namespace {

TParameterFolderPrint& FolderPrint() {
  static TParameterFolderPrint print;
  return print;
}

}  // namespace

void SetParameterFolderPrint(TParameterFolderPrint Print) { FolderPrint() = std::move(Print); }

void TParAppViewForm::ActionExecuteFilePrint() {
  if (!FDevice || !FParameterService || !FDirectoryParameter || !FolderPrint()) return;
  FolderPrint()(*FDevice, *FDirectoryParameter, FDirectoryParameter == FParameterService->TreeRoot(), FPermission);
}

}  // namespace vt
