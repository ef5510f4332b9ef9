// See GuardedApplication.h.
#include "runtime/forms/GuardedApplication.h"

#include "platform/Dialogs.h"
#include "runtime/DebugLog.h"

namespace vt {

TGuardedApplication::TGuardedApplication(int& Argc, char** Argv) : QApplication(Argc, Argv) {}

bool TGuardedApplication::notify(QObject* Receiver, QEvent* Event) {
  try {
    return QApplication::notify(Receiver, Event);
  } catch (...) {
    HandleCurrentException();
    // The event counts as handled: nothing else should act on it half done.
    return true;
  }
}

void HandleCurrentException() {
  const AnsiString text = CurrentExceptionText();
  LogError(text);
  // The box itself must not end the program either.
  try {
    ShowMessage(AnsiToWide(text));
  } catch (...) {
    LogError(CurrentExceptionText());
  }
}

}  // namespace vt
