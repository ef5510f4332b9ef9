// The modal dialogs the safety service asks its user and passwords in, each reached
// through one replaceable handler: the program installs its windows at start-up (the
// shared password dialog and the change-password dialog); headless runs have none, and
// a dialog without a window counts as cancelled. User names and passwords are never
// stored: the service holds them only until the telegram that needs them is built.
//
// Threads: the GUI thread only.
#pragma once

#include <functional>

#include "platform/TextConversion.h"

namespace vt {

// The password dialog as the login and the validate ask it: the user field limited to
// 20 characters, the password to 24, the checksum field shown only when asked for.
struct TSafetyLoginDialog {
  WideString Caption;
  WideString Info;  // a CR is a line break
  WideString User;  // offered, then entered
  WideString Password;
  bool WithChecksum = false;
  WideString Checksum;  // offered, then entered
  // The focus starts on the password field, else on the user field.
  bool FocusPassword = false;
};
using TSafetyLoginHandler = std::function<bool(TSafetyLoginDialog& Dialog)>;

// True with the entries on OK.
bool AskSafetyLogin(TSafetyLoginDialog& Dialog);
// Installs a handler; an empty one restores the default, which cancels.
void SetSafetyLoginHandler(TSafetyLoginHandler Handler);

// The change-password dialog: the current and the new password after OK (the
// confirmation only enables OK).
struct TSafetyPasswordDialog {
  WideString CurrentPassword;
  WideString NewPassword;
};
using TSafetyPasswordHandler = std::function<bool(TSafetyPasswordDialog& Dialog)>;

bool AskSafetyPasswordChange(TSafetyPasswordDialog& Dialog);
void SetSafetyPasswordHandler(TSafetyPasswordHandler Handler);

}  // namespace vt
