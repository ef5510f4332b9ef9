// The program's windows behind the configuration handlers of the device model.
#include "shell/forms/ConfigurationWindowSetup.h"

#include <QLabel>

#include "devices/ConfigurationWindows.h"
#include "devices/forms/ModCheckForm.h"
#include "devices/services/ModuleService.h"
#include "runtime/forms/LogWindows.h"
#include "shell/forms/PasswordDialog.h"
#include "update/forms/ImportWarningsForm.h"

namespace vt {
namespace {

// Each of the three functions asks for the log window manager when it is called, not here, so the
// manager may appear or vanish later. Without one, Show returns a null handle and Print and Hide
// do nothing.
TConfigLogWindows ManagedLogWindows() {
  TConfigLogWindows windows;
  windows.Show = [](const WideString& Caption, std::function<void()> OnCancel) -> TConfigLogHandle {
    TLogWindowManager* manager = LogWindowManager();
    if (!manager) return nullptr;
    // The manager passes the cancelled window to its callback, which the configuration side does
    // not need; the wrapper drops it and accepts an empty OnCancel.
    return manager->ShowLogWindow(Caption, [OnCancel = std::move(OnCancel)](TLogWindow*) {
      if (OnCancel) OnCancel();
    });
  };
  windows.Print = [](TConfigLogHandle Handle, const AnsiString& Msg) {
    // The handle is the window pointer that Show returned, so it is cast back to that type.
    if (TLogWindowManager* manager = LogWindowManager()) manager->PrintMessage(static_cast<const TLogWindow*>(Handle), Msg);
  };
  windows.Hide = [](TConfigLogHandle Handle) {
    if (TLogWindowManager* manager = LogWindowManager()) manager->HideLogWindow(static_cast<const TLogWindow*>(Handle));
  };
  return windows;
}

// User goes in as the suggested name and comes out as the entered one. On cancel the result is
// false and both texts stay as they were.
bool AskConfigPassword(const WideString& Caption, const WideString& Message, WideString& User, WideString& Password) {
  TPasswordDlg dialog;
  dialog.setWindowTitle(ToQString(Caption));
  // Messages may break lines with a carriage return: "a\rb" is shown as two lines.
  dialog.InfoMsg->setText(ToQString(Message).replace(u'\r', u'\n'));
  dialog.SetUserName(User);
  if (dialog.exec() != QDialog::Accepted) return false;
  User = dialog.GetUserName();
  Password = dialog.GetPassword();
  return true;
}

}  // namespace

void InstallConfigurationWindows() {
  SetConfigLogWindows(ManagedLogWindows());
  InstallItemSelectionDialog();
  SetImportLogBoxHandler([](const WideString& LogFileName) { ExecuteImportLogBox(LogFileName); });
  SetConfigPasswordHandler(AskConfigPassword);
}

// Counterpart of InstallConfigurationWindows: each of the four handlers set there is cleared here,
// so the device model no longer calls into the windows.
void RemoveConfigurationWindows() {
  SetConfigLogWindows({});
  SetItemSelectionHandler(nullptr);
  SetImportLogBoxHandler(nullptr);
  SetConfigPasswordHandler(nullptr);
}

}  // namespace vt
