// The program's windows behind the configuration handlers of the device model and the
// safety service's dialogs.
#include "shell/forms/startup/ConfigurationWindowSetup.h"

#include <QLabel>
#include <QLineEdit>

#include "config/ConfigLimits.h"
#include "config/SafetyDialogs.h"
#include "config/forms/ChangePasswordDialog.h"
#include "devices/ConfigurationWindows.h"
#include "devices/forms/ModCheckForm.h"
#include "devices/services/ModuleService.h"
#include "runtime/forms/LogWindows.h"
#include "shell/forms/devices/PasswordDialog.h"
#include "update/forms/ImportWarningsForm.h"

namespace vt {
namespace {

// Connects the configuration and safety handlers to real windows. InstallConfigurationWindows
// registers the functions below, and RemoveConfigurationWindows takes them out again. The log
// functions pass an opaque handle from Show to Print and Hide, while the question functions run a
// modal dialog and copy its fields back only when it is accepted. A false result therefore means
// the caller's values are unchanged.
TConfigLogWindows ManagedLogWindows() {
  TConfigLogWindows windows;
  windows.Show = [](const WideString& Caption, std::function<void()> OnCancel) -> TConfigLogHandle {
    // The manager is asked for on each call instead of being captured, so these functions do
    // nothing once there is none; Show then returns a null handle.
    TLogWindowManager* manager = LogWindowManager();
    if (!manager) return nullptr;
    // OnCancel is moved into the window's callback, so it lives on after Show returns; it may be
    // empty and is tested before the call.
    return manager->ShowLogWindow(Caption, [OnCancel = std::move(OnCancel)](TLogWindow*) {
      if (OnCancel) OnCancel();
    });
  };
  windows.Print = [](TConfigLogHandle Handle, const AnsiString& Msg) {
    if (TLogWindowManager* manager = LogWindowManager())
      manager->PrintMessage(static_cast<const TLogWindow*>(Handle), Msg);
  };
  windows.Hide = [](TConfigLogHandle Handle) {
    if (TLogWindowManager* manager = LogWindowManager()) manager->HideLogWindow(static_cast<const TLogWindow*>(Handle));
  };
  return windows;
}

// The shared password dialog with its caption, its info text (a CR a line break) and the
// user offered.
void Prepare(TPasswordDlg& Dialog, const WideString& Caption, const WideString& Message, const WideString& User) {
  Dialog.setWindowTitle(ToQString(Caption));
  Dialog.InfoMsg->setText(ToQString(Message).replace(u'\r', u'\n'));
  Dialog.SetUserName(User);
}

// User goes in as the name offered and comes out as the name entered; Password is only written.
bool AskConfigPassword(const WideString& Caption, const WideString& Message, WideString& User, WideString& Password) {
  TPasswordDlg dialog;
  Prepare(dialog, Caption, Message, User);
  if (dialog.exec() != QDialog::Accepted) return false;
  User = dialog.GetUserName();
  Password = dialog.GetPassword();
  return true;
}

// The safety module's login and validate: the module's field widths, the checksum only
// for the validate.
bool AskSafetyLoginWindow(TSafetyLoginDialog& Login) {
  TPasswordDlg dialog;
  Prepare(dialog, Login.Caption, Login.Info, Login.User);
  // The widths are set before the dialog runs, so that input is limited while the user types.
  dialog.SetUserStringLength(static_cast<int>(SafetyUserWidth));
  dialog.SetPassStringLength(static_cast<int>(SafetyPasswordWidth));
  dialog.SetCRCEditVisibility(Login.WithChecksum);
  dialog.SetCRCText(Login.Checksum);
  (Login.FocusPassword ? dialog.PasswordEdt : dialog.UserEdt)->setFocus();
  if (dialog.exec() != QDialog::Accepted) return false;
  Login.User = dialog.GetUserName();
  Login.Password = dialog.GetPassword();
  Login.Checksum = FromQString(dialog.CRCEdt->text());
  return true;
}

bool AskSafetyPasswordWindow(TSafetyPasswordDialog& Change) {
  TChangePasswordDlg dialog;
  // Both passwords are read only after acceptance, so a cancelled dialog leaves Change untouched.
  if (dialog.exec() != QDialog::Accepted) return false;
  Change.CurrentPassword = FromQString(dialog.CurrentPasswordEdt->text());
  Change.NewPassword = FromQString(dialog.NewPasswordEdt->text());
  return true;
}

}  // namespace

void InstallConfigurationWindows() {
  SetConfigLogWindows(ManagedLogWindows());
  InstallItemSelectionDialog();
  SetImportLogBoxHandler([](const WideString& LogFileName) { ExecuteImportLogBox(LogFileName); });
  SetConfigPasswordHandler(AskConfigPassword);
  SetSafetyLoginHandler(AskSafetyLoginWindow);
  SetSafetyPasswordHandler(AskSafetyPasswordWindow);
}

// Undoes each registration of InstallConfigurationWindows; a handler added there needs its
// counterpart here, or it would stay callable after its window's owner has gone.
void RemoveConfigurationWindows() {
  SetConfigLogWindows({});
  SetItemSelectionHandler(nullptr);
  SetImportLogBoxHandler(nullptr);
  SetConfigPasswordHandler(nullptr);
  SetSafetyLoginHandler(nullptr);
  SetSafetyPasswordHandler(nullptr);
}

}  // namespace vt
