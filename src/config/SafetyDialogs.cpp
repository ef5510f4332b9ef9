// The safety service's dialog handlers; see SafetyDialogs.h.
#include "config/SafetyDialogs.h"

#include <utility>

namespace vt {

namespace {

// The static is built on the first call, so a handler can be installed even while other files'
// globals are still being constructed.
TSafetyLoginHandler& LoginHandler() {
  static TSafetyLoginHandler handler;
  return handler;
}

TSafetyPasswordHandler& PasswordHandler() {
  static TSafetyPasswordHandler handler;
  return handler;
}

}  // namespace

bool AskSafetyLogin(TSafetyLoginDialog& Dialog) { return LoginHandler() && LoginHandler()(Dialog); }

void SetSafetyLoginHandler(TSafetyLoginHandler Handler) { LoginHandler() = std::move(Handler); }

// An empty std::function tests false, so without a handler the && stops before the call.
bool AskSafetyPasswordChange(TSafetyPasswordDialog& Dialog) { return PasswordHandler() && PasswordHandler()(Dialog); }

void SetSafetyPasswordHandler(TSafetyPasswordHandler Handler) { PasswordHandler() = std::move(Handler); }

}  // namespace vt
