// The parameter view's open and save: a parameter class from a file into the drive and
// one of the drive's classes into a file, through the program's one parameter data set;
// see ParameterView.h and parameters/data/ParameterTreeData.h.
#include "devices/Device.h"
#include "parameters/data/ParameterTreeData.h"
#include "parameters/forms/ParameterDialogs.h"
#include "parameters/forms/ParameterView.h"
#include "parameters/forms/SelectListDialog.h"
#include "parameters/service/ParameterService.h"
#include "parameters/values/DirectoryParameters.h"
#include "platform/Dialogs.h"
#include "platform/OpenDialog.h"
#include "runtime/objects/LookAgain.h"

namespace vt {

namespace {

// A class folder saves with its own extension; the other class roots, and a class folder
// whose tree names none, with the program's "cfg", so that the dialog's filter names files.
AnsiString ClassExtension(const TParameter& Root) {
  const auto* folder = dynamic_cast<const TClassDirParameter*>(&Root);
  return folder && !folder->Extension().empty() ? folder->Extension() : AnsiString("cfg");
}

// The class roots the user may read, by caption.
TSelectListItems ReadableClasses(const TParameterService& Service, std::uint8_t Permission) {
  TSelectListItems items;
  for (int i = 0; i < Service.GetClassCount(); ++i)
    if (TParameter* root = Service.GetClassRoot(i); root->CanRead(Permission))
      items.emplace_back(root->Caption(), root);
  return items;
}

}  // namespace

void TParAppViewForm::ActionExecuteFileOpen() {
  TParameterTreeData& set = ParameterTreeData();
  if (set.FUserFlag) {
    Beep();
    return;
  }
  TParameterService* service = FParameterService;
  if (!service) return;
  const std::u16string file =
      TLookAgain(service).Run([] { return ExecuteOpenDialog(u"Config File|*.*"); }).value_or(std::u16string());
  if (file.empty()) return;
  set.FUserFlag = true;
  try {
    set.Clear();
    set.LoadFromFile(WideToAnsi(file), service);
    set.PutData(service, ActionExecuteFileOpenDone);
  } catch (const std::exception& e) {
    set.FUserFlag = false;
    ShowMessage(Utf8ToWide(e.what()));
  }
}

void TParAppViewForm::ActionExecuteFileOpenDone(TParameterTreeData* Sender) { Sender->FUserFlag = false; }

void TParAppViewForm::ActionExecuteFileSave() {
  TParameterTreeData& set = ParameterTreeData();
  if (set.FUserFlag) {
    Beep();
    return;
  }
  TParameterService* service = FParameterService;
  if (!service) return;
  TSelectListDlg* dialog = SelectListDlg();
  dialog->setWindowTitle("Save Parameter Class");
  const TSelectListItems classes = ReadableClasses(*service, FPermission);
  dialog->SetItems(classes);
  const TLookAgain opened(service);
  if (!opened.Run([dialog] { return dialog->Execute(); }).value_or(false) || dialog->GetItemIndex() < 0) return;
  // The class is looked up by its caption after each dialog.
  const AnsiString caption = classes.at(static_cast<std::size_t>(dialog->GetItemIndex())).first;
  TParameter* root = service->FindClassRoot(caption);
  if (!root) return;
  const AnsiString extension = ClassExtension(*root);
  const std::u16string file = opened
                                  .Run([&] {
                                    return ExecuteSaveDialog(
                                        AnsiToWide("Config File (*." + extension + ")|*." + extension),
                                        AnsiToWide(extension));
                                  })
                                  .value_or(std::u16string());
  root = file.empty() ? nullptr : service->FindClassRoot(caption);
  if (!root) return;
  try {
    set.Clear();
    set.GetData(service, root, [name = WideToAnsi(file)](TParameterTreeData* Sender) {
      ActionExecuteFileSaveDone(Sender, name);
    });
  } catch (const std::exception& e) {
    ShowMessage(Utf8ToWide(e.what()));
  }
}

// A class the drive did not give whole (said already) is not saved: the file would hold
// less than the class.
void TParAppViewForm::ActionExecuteFileSaveDone(TParameterTreeData* Sender, const AnsiString& FileName) {
  if (!Sender->Failure().empty()) return;
  try {
    Sender->SaveToFile(FileName);
    Beep();
  } catch (const std::exception& e) {
    ShowMessage(Utf8ToWide(e.what()));
  }
}

}  // namespace vt
