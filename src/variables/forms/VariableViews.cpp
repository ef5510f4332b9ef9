// The program's variable views and dialogs; see VariableViews.h.
#include "variables/forms/VariableViews.h"

#include <memory>

#include "variables/VariableManager.h"
#include "variables/forms/InputDialog.h"
#include "variables/forms/SaveAllVariables.h"
#include "variables/forms/UserdefvarDialog.h"
#include "variables/forms/VarAppView.h"
#include "variables/forms/VarDirView.h"

namespace vt {

namespace {

// Owns the view factories and dialogs of the whole program in one function-local static, which is
// built at first use. The factories exist between InstallVariableViews and RemoveVariableViews,
// and the variable manager holds only raw pointers to them. The dialogs are made on demand, and
// InputQuery goes through the input dialog unless a handler has been set.
struct TVariableViews {
  std::unique_ptr<TVarDirViewFactory> DirView;
  std::unique_ptr<TVarAppViewFactory> ListView;
  std::unique_ptr<TInputDialog> Input;
  std::unique_ptr<TUserdefvarDialog> Userdefvar;
};

TVariableViews& Views() {
  static TVariableViews views;
  return views;
}

TInputQueryHandler& QueryHandler() {
  static TInputQueryHandler handler;
  return handler;
}

}  // namespace

void InstallVariableViews() {
  TVariableManager* manager = VariableManager();
  if (!manager) return;
  Views().DirView = std::make_unique<TVarDirViewFactory>();
  Views().ListView = std::make_unique<TVarAppViewFactory>();
  manager->FDirModelView = Views().DirView.get();
  manager->FVarModelView = Views().ListView.get();
}

void RemoveVariableViews() {
  if (TVariableManager* manager = VariableManager()) {
    // The manager's pointers are cleared before the factories are destroyed below, so that it
    // never holds a dangling one.
    manager->FDirModelView = nullptr;
    manager->FVarModelView = nullptr;
  }
  // Assigning an empty struct destroys factories and dialogs alike; a later InputDialog or
  // UserdefvarDialog call makes a new dialog.
  Views() = {};
  FreeSaveAllV1();
}

TInputDialog& InputDialog() {
  if (!Views().Input) Views().Input = std::make_unique<TInputDialog>();
  return *Views().Input;
}

TUserdefvarDialog& UserdefvarDialog() {
  if (!Views().Userdefvar) Views().Userdefvar = std::make_unique<TUserdefvarDialog>();
  return *Views().Userdefvar;
}

bool InputQuery(const WideString& Caption, WideString& Text) {
  if (QueryHandler()) return QueryHandler()(Caption, Text);
  TInputDialog& dialog = InputDialog();
  dialog.setWindowTitle(ToQString(Caption));
  dialog.FInputString = Text;
  if (!dialog.Execute()) return false;
  Text = dialog.FInputString;
  return true;
}

void SetInputQueryHandler(TInputQueryHandler Handler) { QueryHandler() = std::move(Handler); }

}  // namespace vt
